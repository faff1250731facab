import { motion } from "motion/react";
import type { MouseEvent, ReactNode } from "react";
import { focusRing } from "../../components/ui/focus-ring";
import { mergeClasses } from "../../lib/merge-classes";
import { useSidebar } from "./SidebarContext";

export interface NavigationLink {
  label: string;
  href: string;
  icon: ReactNode;
}

// One entry; its label shows only while the sidebar is open.
export function SidebarLink({ link, onClick }: { link: NavigationLink; onClick?: () => void }) {
  const { open, animate } = useSidebar();
  const shown = !animate || open;
  const follow = (event: MouseEvent) => {
    event.preventDefault();
    onClick?.();
  };
  return (
    // Named by its label even while the label is hidden.
    <a
      href={link.href}
      aria-label={link.label}
      onClick={follow}
      className={mergeClasses("group/sidebar flex items-center justify-start gap-2 rounded-md py-2", focusRing)}
    >
      {link.icon}
      {/* Hidden from the first render, so the rail keeps its width. */}
      <motion.span
        initial={false}
        animate={{ display: shown ? "inline-block" : "none", opacity: shown ? 1 : 0 }}
        className="inline-block whitespace-pre text-sm text-neutral-700 transition duration-150 group-hover/sidebar:translate-x-1 dark:text-neutral-200"
      >
        {link.label}
      </motion.span>
    </a>
  );
}
