import { Input } from "../../components/ui/input";
import { Label } from "../../components/ui/label";
import { mergeClasses } from "../../lib/merge-classes";

interface AuthFieldProps {
  id: string;
  label: string;
  type: "text" | "email" | "password";
  placeholder: string;
  value: string;
  onChange: (value: string) => void;
  required?: boolean;
  disabled: boolean;
  heightClass: string;
}

export function AuthField({ id, label, value, onChange, heightClass, ...field }: AuthFieldProps) {
  return (
    <div className="space-y-2">
      <Label htmlFor={id} className="text-neutral-700 dark:text-neutral-300">
        {label}
      </Label>
      <Input
        id={id}
        value={value}
        onChange={(event) => onChange(event.target.value)}
        className={mergeClasses(
          heightClass,
          "border-neutral-300 bg-neutral-50 focus:border-neutral-900 dark:border-neutral-600 dark:bg-neutral-900 dark:focus:border-white",
        )}
        {...field}
      />
    </div>
  );
}
