import { Plus } from "lucide-react";
import { AnimatePresence, motion } from "motion/react";
import { useState, type ReactNode } from "react";
import { Button } from "../components/ui/button";
import { mergeClasses } from "../lib/merge-classes";

export interface DockOption {
  label: string;
  icon: ReactNode;
  action: () => void;
}

const dockLook = "bg-[#11111198] shadow-[0_0_20px_rgba(0,0,0,0.2)] hover:bg-[#111111d1]";
const spring = { type: "spring", stiffness: 300, damping: 20 } as const;
const hiddenColumn = { opacity: 0, x: 10, y: 10, filter: "blur(10px)" };

// The round action button at the bottom right; its options stay shown until it is pressed again.
export function FloatingDock({ options, className }: { options: DockOption[]; className?: string }) {
  const [open, setOpen] = useState(false);
  return (
    <div className={mergeClasses("fixed right-8 bottom-8", className)}>
      <AnimatePresence>
        {open && (
          <motion.div
            data-testid="dock-options"
            initial={hiddenColumn}
            animate={{ opacity: 1, x: 0, y: 0, filter: "blur(0px)" }}
            exit={hiddenColumn}
            transition={{ ...spring, delay: 0.1, duration: 0.6 }}
            className="absolute right-0 bottom-10 mb-2 flex flex-col items-end gap-2"
          >
            {options.map((option, index) => (
              <motion.div
                key={option.label}
                initial={{ opacity: 0, x: 20 }}
                animate={{ opacity: 1, x: 0 }}
                exit={{ opacity: 0, x: 20 }}
                transition={{ duration: 0.3, delay: index * 0.05 }}
              >
                <Button
                  size="sm"
                  onClick={option.action}
                  className={mergeClasses(dockLook, "rounded-xl border-none backdrop-blur-sm")}
                >
                  {option.icon}
                  <span>{option.label}</span>
                </Button>
              </motion.div>
            ))}
          </motion.div>
        )}
      </AnimatePresence>
      <Button
        size="icon"
        aria-label="Quick actions"
        aria-expanded={open}
        onClick={() => setOpen(!open)}
        className={mergeClasses(dockLook, "size-10 rounded-full")}
      >
        <motion.div
          initial={false}
          animate={{ rotate: open ? 45 : 0 }}
          transition={{ ...spring, duration: 0.3, ease: "easeInOut" }}
        >
          <Plus className="size-6" />
        </motion.div>
      </Button>
    </div>
  );
}
