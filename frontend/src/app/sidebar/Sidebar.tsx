import { Menu, X } from "lucide-react";
import { AnimatePresence, motion } from "motion/react";
import type { FocusEvent, ReactNode } from "react";
import { focusRing } from "../../components/ui/focus-ring";
import { mergeClasses } from "../../lib/merge-classes";
import { SidebarProvider, useSidebar, type SidebarProviderProps } from "./SidebarContext";

export function Sidebar(props: SidebarProviderProps) {
  return <SidebarProvider {...props} />;
}

interface FrameProps {
  children: ReactNode;
  className?: string;
}

// Both forms with the same content; the window's width shows one of them.
export function SidebarFrame(props: FrameProps) {
  return (
    <>
      <SidebarRail {...props} />
      <SidebarOverlay {...props} />
    </>
  );
}

// From 48rem up: a panel that widens while the pointer is over it, or while the keyboard moves
// through its entries.
export function SidebarRail({ children, className }: FrameProps) {
  const { open, setOpen, animate } = useSidebar();
  const focused = (event: FocusEvent<HTMLElement>) => {
    if (event.target.matches(":focus-visible")) setOpen(true);
  };
  const left = (event: FocusEvent<HTMLElement>) => {
    const rail = event.currentTarget;
    if (!rail.contains(event.relatedTarget) && !rail.matches(":hover")) setOpen(false);
  };
  return (
    <motion.div
      data-testid="sidebar-rail"
      className={mergeClasses(
        "hidden h-full shrink-0 bg-neutral-100 p-4 md:flex md:flex-col dark:bg-neutral-800",
        className,
      )}
      // At its resting width from the first render: a width set once mounted would lay out the
      // screen beside it again, a whole grid of notes included.
      initial={false}
      animate={{ width: animate ? (open ? "300px" : "60px") : "300px" }}
      onMouseEnter={() => setOpen(true)}
      onMouseLeave={() => setOpen(false)}
      onFocus={focused}
      onBlur={left}
    >
      {children}
    </motion.div>
  );
}

// Important classes: the page's plain button rules would otherwise win.
const iconButton = mergeClasses(
  "flex cursor-pointer rounded-md! border-0! bg-transparent! p-0! text-neutral-800! shadow-none! dark:text-neutral-200!",
  focusRing,
);

// Below 48rem: a top bar whose menu icon opens the content over the whole window.
export function SidebarOverlay({ children, className }: FrameProps) {
  const { open, setOpen } = useSidebar();
  return (
    <div
      data-testid="sidebar-bar"
      className={mergeClasses(
        "flex h-10 w-full flex-row items-center justify-between bg-neutral-100 p-4 md:hidden dark:bg-neutral-800",
        className,
      )}
    >
      <div className="z-20 flex w-full justify-end">
        <button
          type="button"
          aria-label="Open menu"
          aria-expanded={open}
          className={iconButton}
          onClick={() => setOpen(!open)}
        >
          <Menu />
        </button>
      </div>
      <AnimatePresence>
        {open && (
          <motion.div
            data-testid="sidebar-overlay"
            initial={{ x: "-100%", opacity: 0 }}
            animate={{ x: 0, opacity: 1 }}
            exit={{ x: "-100%", opacity: 0 }}
            transition={{ duration: 0.3, ease: "easeInOut" }}
            className="fixed inset-0 z-[100] flex h-full w-full flex-col justify-between bg-white p-10 dark:bg-neutral-900"
          >
            <div className="absolute top-10 right-10 z-50">
              <button type="button" aria-label="Close menu" className={iconButton} onClick={() => setOpen(!open)}>
                <X />
              </button>
            </div>
            {children}
          </motion.div>
        )}
      </AnimatePresence>
    </div>
  );
}
