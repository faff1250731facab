import { useState } from "react";
import { authService } from "../../services/auth.service";
import { AuthError } from "./AuthError";
import { AuthField } from "./AuthField";
import { AuthLayout } from "./AuthLayout";
import { AuthSubmit } from "./AuthSubmit";
import { emptySignupForm, registerRequestOf, type SignupForm } from "./signup";
import { useAccountSubmit } from "./useAccountSubmit";

interface SignupPageProps {
  onSignupSuccess: () => void;
  onSwitchToLogin: () => void;
}

export function SignupPage({ onSignupSuccess, onSwitchToLogin }: SignupPageProps) {
  const [form, setForm] = useState(emptySignupForm);
  const { error, busy, submit } = useAccountSubmit(
    () => authService.register(registerRequestOf(form)),
    onSignupSuccess,
    "Signup error:",
    "Signup failed",
  );
  const field = (key: keyof SignupForm) => ({
    id: key,
    value: form[key],
    onChange: (value: string) => setForm((current) => ({ ...current, [key]: value })),
    disabled: busy,
    heightClass: "h-11",
  });

  return (
    <AuthLayout
      heading={["Start your journey with", "intelligent productivity"]}
      paragraph="Join thousands of users who are transforming their workflow with AI."
      title="Create Account"
      subtitle="Sign up to get started with Wexo.ai"
      question="Already have an account?"
      switchLabel="Sign In"
      onSwitch={onSwitchToLogin}
    >
      <form onSubmit={submit} className="space-y-4">
        <AuthError text={error} />
        <AuthField {...field("fullName")} label="Full Name (Optional)" type="text" placeholder="Enter your full name" />
        <AuthField {...field("username")} label="Username *" type="text" placeholder="Choose a username" required />
        <AuthField {...field("email")} label="Email *" type="email" placeholder="Enter your email" required />
        <AuthField {...field("password")} label="Password *" type="password" placeholder="Create a password" required />
        <AuthSubmit label="Create Account" busyLabel="Creating account..." busy={busy} className="mt-6" />
      </form>
    </AuthLayout>
  );
}
