import type { ReactNode } from "react";
import { ErrorBoundary } from "react-error-boundary";
import { Button } from "../components/ui/button";
import { mergeClasses } from "../lib/merge-classes";

interface FailureScreenProps {
  onReload: () => void;
  onSignInAgain: () => void;
  className?: string;
}

export function FailureScreen({ onReload, onSignInAgain, className }: FailureScreenProps) {
  return (
    // Dark of its own: a failure at the root can come before the frame has set the theme.
    <div className="dark contents">
      <div
        role="alert"
        className={mergeClasses(
          "flex h-full w-full flex-1 flex-col items-center justify-center gap-4 bg-neutral-50 p-8 text-center dark:bg-neutral-900",
          className,
        )}
      >
        <h2 className="text-xl font-semibold text-neutral-900 dark:text-white">Something went wrong</h2>
        <p className="text-neutral-600 dark:text-neutral-400">
          Reload to try again, or sign in again if it keeps happening.
        </p>
        <div className="flex gap-2">
          <Button variant="outline" onClick={onReload}>
            Reload
          </Button>
          <Button variant="outline" onClick={onSignInAgain}>
            Sign in again
          </Button>
        </div>
      </div>
    </div>
  );
}

interface FailureBoundaryProps {
  children: ReactNode;
  onSignInAgain: () => void;
  // Without it, Reload draws the children anew.
  onReload?: () => void;
  // A change of any of them draws the children anew.
  resetKeys?: unknown[];
  className?: string;
}

// A failure while drawing anything below shows the failure screen in its place, never a blank
// window.
export function FailureBoundary({ children, onSignInAgain, onReload, resetKeys, className }: FailureBoundaryProps) {
  return (
    <ErrorBoundary
      resetKeys={resetKeys}
      fallbackRender={({ resetErrorBoundary }) => (
        <FailureScreen
          className={className}
          onReload={onReload ?? resetErrorBoundary}
          onSignInAgain={() => {
            onSignInAgain();
            resetErrorBoundary();
          }}
        />
      )}
    >
      {children}
    </ErrorBoundary>
  );
}
