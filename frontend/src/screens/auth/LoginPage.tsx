import { useState } from "react";
import { authService } from "../../services/auth.service";
import { AuthError } from "./AuthError";
import { AuthField } from "./AuthField";
import { AuthLayout } from "./AuthLayout";
import { AuthSubmit } from "./AuthSubmit";
import { useAccountSubmit } from "./useAccountSubmit";

interface LoginPageProps {
  onLoginSuccess: () => void;
  onSwitchToSignup: () => void;
}

export function LoginPage({ onLoginSuccess, onSwitchToSignup }: LoginPageProps) {
  const [email, setEmail] = useState("");
  const [password, setPassword] = useState("");
  const { error, busy, submit } = useAccountSubmit(
    () => authService.login({ email, password }),
    onLoginSuccess,
    "Login error:",
    "Login failed",
  );

  return (
    <AuthLayout
      heading={["Welcome back to your", "AI-powered workspace"]}
      paragraph="Manage your notes, tasks, and ideas with intelligent assistance."
      title="Sign In"
      subtitle="Enter your credentials to access your account"
      question="Don't have an account?"
      switchLabel="Sign Up"
      onSwitch={onSwitchToSignup}
    >
      <form onSubmit={submit} className="space-y-5">
        <AuthError text={error} />
        <AuthField
          id="email"
          label="Email or Username"
          type="text"
          placeholder="Enter your email or username"
          value={email}
          onChange={setEmail}
          required
          disabled={busy}
          heightClass="h-12"
        />
        <AuthField
          id="password"
          label="Password"
          type="password"
          placeholder="Enter your password"
          value={password}
          onChange={setPassword}
          required
          disabled={busy}
          heightClass="h-12"
        />
        <AuthSubmit label="Sign In" busyLabel="Signing in..." busy={busy} />
      </form>
    </AuthLayout>
  );
}
