// A failed call of the board, in the red box the notes grid uses for its failures.
export function BoardFailure({ text }: { text: string }) {
  return (
    <div
      role="alert"
      className="mb-4 md:mb-5 lg:mb-6 rounded-lg border border-red-200 bg-red-50 p-4 text-red-600 dark:border-red-800 dark:bg-red-900/20 dark:text-red-400"
    >
      {text}
    </div>
  );
}
