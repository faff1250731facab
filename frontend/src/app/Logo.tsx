import { motion } from "motion/react";
import type { MouseEvent } from "react";

const stay = (event: MouseEvent) => event.preventDefault();
const image = <img src="/logo-wexo.png" alt="Wexo.ai" className="size-8 shrink-0 rounded object-contain" />;

// The sidebar's header while open; the name fades in each time it is shown.
export function Logo() {
  return (
    <a href="#" onClick={stay} className="relative z-20 flex items-center gap-2 py-1 text-sm font-normal">
      {image}
      <motion.span
        initial={{ opacity: 0 }}
        animate={{ opacity: 1 }}
        className="whitespace-pre font-medium text-black dark:text-white"
      >
        Wexo.ai
      </motion.span>
    </a>
  );
}

export function LogoIcon() {
  return (
    <a href="#" onClick={stay} className="relative z-20 flex items-center gap-2 py-1 text-sm font-normal">
      {image}
    </a>
  );
}
