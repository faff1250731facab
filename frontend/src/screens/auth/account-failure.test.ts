import { expect, it } from "vitest";
import { accountFailureText } from "./account-failure";

const refused = 'connection to server at "127.0.0.1", port 54329 failed: Connection refused\n\tIs the server running on that host and accepting TCP/IP connections?';

it.each<[string, unknown, string]>([
  ["an account error", new Error("Invalid credentials"), "Invalid credentials"],
  ["a taken name", new Error("User already exists"), "User already exists"],
  ["the database away", new Error(`Database query failed: ${refused}`), "Database query failed"],
  ["a refused insert", new Error('Failed to create user: duplicate key value violates unique constraint "users_pkey"'), "Failed to create user"],
  ["a hashing failure", new Error("Hashing error: decoding failed"), "Hashing error: decoding failed"],
  ["a token failure", new Error("JWT error: InvalidSignature"), "JWT error: InvalidSignature"],
  ["a text that only begins like a database failure", new Error("Database query failed"), "Database query failed"],
  ["a thrown text", "Invalid credentials", "Login failed"],
  ["a thrown nothing", undefined, "Login failed"],
])("%s", (_case, failure, shown) => {
  expect(accountFailureText(failure, "Login failed")).toBe(shown);
});
