import { useState, type FormEvent } from "react";
import { authService, type AuthResponse } from "../../services/auth.service";
import { accountFailureText } from "./account-failure";

// The submit of an account form: one request at a time; an answer stores the session, a refusal
// shows its text (without the database client's own words) and keeps everything typed.
export function useAccountSubmit(
  send: () => Promise<AuthResponse>,
  onSuccess: () => void,
  logLine: string,
  fallback: string,
) {
  const [error, setError] = useState("");
  const [busy, setBusy] = useState(false);

  async function submit(event: FormEvent) {
    event.preventDefault();
    setError("");
    setBusy(true);
    try {
      const answer = await send();
      authService.saveToken(answer.token);
      authService.saveUser(answer.user);
      onSuccess();
    } catch (failure) {
      console.error(logLine, failure);
      setError(accountFailureText(failure, fallback));
    } finally {
      setBusy(false);
    }
  }

  return { error, busy, submit };
}
