import { ArrowRight } from "lucide-react";
import { Button } from "../../components/ui/button";
import { mergeClasses } from "../../lib/merge-classes";

interface AuthSubmitProps {
  label: string;
  busyLabel: string;
  busy: boolean;
  className?: string;
}

export function AuthSubmit({ label, busyLabel, busy, className }: AuthSubmitProps) {
  return (
    <Button
      type="submit"
      disabled={busy}
      className={mergeClasses(
        "h-12 w-full rounded-lg bg-neutral-900 text-base font-medium text-white transition-all duration-200 hover:scale-[1.02] hover:bg-neutral-800 dark:bg-white dark:text-neutral-900 dark:hover:bg-neutral-200",
        className,
      )}
    >
      {busy ? (
        busyLabel
      ) : (
        <>
          {label}
          <ArrowRight className="size-5" />
        </>
      )}
    </Button>
  );
}
