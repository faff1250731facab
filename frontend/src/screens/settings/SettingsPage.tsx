import { Hash, Mail, Shield, ShieldCheck, User } from "lucide-react";
import { useEffect, useState, type ReactNode } from "react";
import { Card, CardContent, CardDescription, CardHeader, CardTitle } from "../../components/ui/card";
import { authService } from "../../services/auth.service";
import { profileOf, type Profile } from "./profile";

function Centred({ text }: { text: string }) {
  return (
    <div className="flex h-full flex-1 items-center justify-center bg-neutral-50 dark:bg-neutral-900">
      <p className="text-neutral-600 dark:text-neutral-400">{text}</p>
    </div>
  );
}

function ProfileRow({ icon, label, children }: { icon: ReactNode; label: string; children: ReactNode }) {
  return (
    <div className="flex items-start gap-4">
      <div className="rounded-lg bg-neutral-100 p-2 dark:bg-neutral-700">{icon}</div>
      <div className="min-w-0 flex-1">
        <p className="mb-1 text-sm font-medium text-neutral-500">{label}</p>
        <div className="text-base break-words text-neutral-900 dark:text-white">{children}</div>
      </div>
    </div>
  );
}

const iconClass = "size-5 text-neutral-600";

// The signed-in account as stored at sign-in; it only shows values.
export function SettingsPage() {
  const [user, setUser] = useState<Profile | null>(null);
  const [loading, setLoading] = useState(true);

  useEffect(() => {
    try {
      const stored = authService.getUser();
      if (stored) setUser(profileOf(stored));
    } catch (error) {
      console.error("Failed to load user info:", error);
    }
    setLoading(false);
  }, []);

  if (loading) return <Centred text="Loading..." />;
  if (!user) return <Centred text="User not found" />;

  return (
    <div className="h-full flex-1 overflow-y-auto bg-neutral-50 dark:bg-neutral-900">
      <div className="mx-auto max-w-4xl p-8">
        <div className="mb-8">
          <h2 className="mb-2 text-3xl font-bold">Account Settings</h2>
          <p className="text-neutral-600">Manage your account information and preferences</p>
        </div>

        <Card className="mb-6 dark:border-neutral-700 dark:bg-neutral-800">
          <CardHeader>
            <CardTitle className="text-xl">Profile Information</CardTitle>
            <CardDescription>Your personal account details</CardDescription>
          </CardHeader>
          <CardContent className="flex flex-col gap-6">
            {user.fullName ? (
              <ProfileRow icon={<User className={iconClass} />} label="Full Name">
                <p className="font-medium">{user.fullName}</p>
              </ProfileRow>
            ) : null}
            <ProfileRow icon={<User className={iconClass} />} label="Username">
              <p className="font-medium">{user.username}</p>
            </ProfileRow>
            <ProfileRow icon={<Mail className={iconClass} />} label="Email Address">
              <p className="font-medium">{user.email}</p>
              {user.verified ? (
                <div className="mt-1 flex items-center gap-1">
                  <ShieldCheck className="size-3 text-green-600 dark:text-green-400" />
                  <span className="text-xs text-green-600 dark:text-green-400">Verified</span>
                </div>
              ) : null}
            </ProfileRow>
            <ProfileRow icon={<Hash className={iconClass} />} label="User ID">
              <p className="font-mono">{user.id}</p>
            </ProfileRow>
            <ProfileRow icon={<Shield className={iconClass} />} label="Account Status">
              <div className="flex items-center gap-2">
                <span className={`size-2 rounded-full ${user.active ? "bg-green-500" : "bg-red-500"}`} />
                <span>{user.active ? "Active" : "Inactive"}</span>
              </div>
            </ProfileRow>
          </CardContent>
        </Card>

        <div className="rounded-lg border border-blue-200 bg-blue-50 p-4 dark:border-blue-800 dark:bg-blue-950/30">
          <p className="text-sm text-blue-800 dark:text-blue-300">
            <strong>Note:</strong> Your account information is securely stored and encrypted. If you
            need to update any information, please contact support.
          </p>
        </div>
      </div>
    </div>
  );
}
