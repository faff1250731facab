// Stands in for the screen until it is built.
export function TasksPage() {
  return <div className="flex flex-1 items-center justify-center text-muted-foreground">Tasks</div>;
}
