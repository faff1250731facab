// The refusal of the last submit, shown until the next one.
export function AuthError({ text }: { text: string }) {
  if (!text) return null;
  return (
    <div role="alert" className="rounded-lg border border-red-200 bg-red-50 p-4 text-sm text-red-600 dark:border-red-800 dark:bg-red-900/20 dark:text-red-400">
      {text}
    </div>
  );
}
