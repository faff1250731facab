import { useState, type FormEvent } from "react";
import { authService, type AuthResponse } from "../../services/auth.service";

// The submit of an account form: one request at a time; an answer stores the session, a refusal
// shows its text and keeps everything typed.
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
      setError(failure instanceof Error ? failure.message : fallback);
    } finally {
      setBusy(false);
    }
  }

  return { error, busy, submit };
}
