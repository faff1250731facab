// The native texts whose cause is the database client's own description, which names the
// server's host and port; the account pages show what failed without it.
const databaseFailures = ["Database query failed", "Failed to create user", "Database error"];

// What an account page shows for a refused sign-in or sign-up: the native text (an account
// error such as "Invalid credentials" as it is), or the page's fallback for a thrown value that
// is not an error object.
export function accountFailureText(failure: unknown, fallback: string): string {
  if (!(failure instanceof Error)) return fallback;
  const text = failure.message;
  return databaseFailures.find((what) => text.startsWith(`${what}: `)) ?? text;
}
