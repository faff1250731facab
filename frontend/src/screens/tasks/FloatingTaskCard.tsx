import { GripVertical } from "lucide-react";
import type { BoardCard } from "./board";

// The copy of the dragged card that follows the pointer. The kit measures the outer box, which
// stays upright so that moving by keyboard finds its neighbours by the card's true edges.
export function FloatingTaskCard({ card }: { card: BoardCard }) {
  return (
    <div data-slot="floating-task-card" className="h-full w-full">
      <div className="flex h-full items-center gap-2 rounded-lg md:rounded-xl border border-border/50 bg-secondary/30 dark:bg-muted/50 p-3 md:p-4 shadow-xl rotate-3 opacity-90 cursor-grabbing">
        <GripVertical className="size-4 shrink-0 text-muted-foreground" />
        <span className="truncate text-sm font-semibold text-foreground">{card.title}</span>
      </div>
    </div>
  );
}
