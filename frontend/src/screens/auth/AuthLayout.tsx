import type { ReactNode } from "react";

const dotPattern = {
  backgroundImage: "radial-gradient(circle at 2px 2px, white 1px, transparent 0)",
  backgroundSize: "40px 40px",
};

interface AuthLayoutProps {
  heading: [string, string];
  paragraph: string;
  title: string;
  subtitle: string;
  question: string;
  switchLabel: string;
  onSwitch: () => void;
  children: ReactNode;
}

// The two halves of the account pages: the brand beside the form card.
export function AuthLayout(props: AuthLayoutProps) {
  return (
    <div className="flex min-h-screen bg-linear-to-br from-neutral-50 via-neutral-100 to-neutral-200 dark:from-neutral-950 dark:via-neutral-900 dark:to-neutral-800">
      <div className="relative hidden overflow-hidden bg-linear-to-br from-neutral-900 to-neutral-800 p-12 lg:flex lg:w-1/2 lg:flex-col dark:from-black dark:to-neutral-900">
        <div className="absolute inset-0 opacity-10" style={dotPattern} />
        <div className="relative z-10 flex flex-col">
          <div className="mb-8 flex items-center gap-3">
            <img src="/logo-wexo.png" alt="Wexo.ai" className="size-12 rounded-xl" />
            <span className="text-3xl font-bold text-white">Wexo.ai</span>
          </div>
          <div className="mt-16">
            <h2 className="mb-4 text-4xl font-bold text-white">
              {props.heading[0]}
              <br />
              <span className="bg-linear-to-r from-blue-400 to-purple-400 bg-clip-text text-transparent">
                {props.heading[1]}
              </span>
            </h2>
            <p className="text-lg text-neutral-300">{props.paragraph}</p>
          </div>
        </div>
      </div>

      <div className="flex flex-1 items-center justify-center p-8">
        <div className="w-full max-w-md">
          <div className="mb-8 flex items-center justify-center gap-3 lg:hidden">
            <img src="/logo-wexo.png" alt="Wexo.ai" className="size-10 rounded-xl" />
            <span className="text-2xl font-bold text-neutral-900 dark:text-white">Wexo.ai</span>
          </div>
          <div className="rounded-2xl border border-neutral-200 bg-white p-8 shadow-xl dark:border-neutral-700 dark:bg-neutral-800">
            <div className="mb-8">
              <h2 className="mb-2 text-3xl font-bold">{props.title}</h2>
              <p className="text-neutral-600 dark:text-neutral-400">{props.subtitle}</p>
            </div>
            {props.children}
            <p className="mt-6 text-center text-sm text-neutral-600">
              {props.question}{" "}
              <button
                type="button"
                onClick={props.onSwitch}
                className="font-semibold text-neutral-900 hover:underline dark:text-white"
              >
                {props.switchLabel}
              </button>
            </p>
          </div>
        </div>
      </div>
    </div>
  );
}
