export function LoadingScreen() {
  return (
    <div className="flex h-screen w-full items-center justify-center bg-gray-100 dark:bg-neutral-900">
      <p className="text-neutral-600 dark:text-neutral-400">Loading...</p>
    </div>
  );
}
