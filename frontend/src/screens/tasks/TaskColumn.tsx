import { useDndContext, useDroppable } from "@dnd-kit/core";
import type { ReactNode } from "react";
import { mergeClasses } from "../../lib/merge-classes";
import type { ColumnId } from "./board";

export interface TaskColumnProps {
  column: { id: ColumnId; title: string };
  children: ReactNode;
}

// A column's drop zone, with its cards as children.
export function TaskColumn({ column, children }: TaskColumnProps) {
  const { setNodeRef, isOver } = useDroppable({ id: column.id });
  // Over the zone itself or over one of its cards.
  const { over } = useDndContext();
  const highlighted = isOver || over?.data.current?.sortable?.containerId === column.id;
  return (
    <div
      ref={setNodeRef}
      data-drop-zone={column.id}
      className={mergeClasses(
        "flex flex-1 flex-col gap-2 md:gap-3 overflow-y-auto pr-1 min-h-[200px] rounded-lg border-2 border-transparent",
        highlighted && "bg-primary/5 border-dashed border-primary/30",
      )}
    >
      {children}
    </div>
  );
}
