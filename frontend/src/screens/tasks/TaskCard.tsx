import { useSortable } from "@dnd-kit/sortable";
import { CSS } from "@dnd-kit/utilities";
import { Circle, CircleCheck, Clock, GripVertical } from "lucide-react";
import { memo } from "react";
import { mergeClasses } from "../../lib/merge-classes";
import type { BoardCard, ColumnId } from "./board";

export interface TaskCardProps {
  task: BoardCard;
  index: number;
  columnId: ColumnId;
  onToggle: (columnId: ColumnId, taskId: number) => void;
}

// How cards slide to make room. A card at rest keeps the same transition as while a drag sorts
// its list: with nothing to animate it shows no difference, and the cards' styles stay as they
// are when a drag starts or ends.
const sliding = { duration: 200, easing: "ease" };
const slidingText = CSS.Transition.toString({ property: "transform", ...sliding });

const cardBox = mergeClasses(
  "group rounded-lg md:rounded-xl border border-border/50 p-3 md:p-4",
  "bg-secondary/30 hover:bg-secondary/50 dark:bg-muted/50 dark:hover:bg-muted hover:shadow-md",
  "cursor-grab active:cursor-grabbing transition-colors",
);
const draggedBox = mergeClasses(cardBox, "opacity-50");

// One card; the whole card is the drag handle. The drag-and-drop kit draws every card again each
// time a drag starts, moves on or ends, so that drawing is kept to the sortable box: its content
// is drawn again only when the card's own inputs change.
export const TaskCard = memo(function TaskCard({ task, index, columnId, onToggle }: TaskCardProps) {
  const { attributes, listeners, setNodeRef, transform, transition, isDragging } = useSortable({
    id: task.id,
    transition: sliding,
  });
  return (
    <div
      ref={setNodeRef}
      style={{
        transform: CSS.Transform.toString(transform),
        transition: transition ?? (transform ? undefined : slidingText),
      }}
      className={isDragging ? draggedBox : cardBox}
      data-task-id={task.id}
      {...attributes}
      {...listeners}
    >
      <TaskCardContent task={task} index={index} columnId={columnId} onToggle={onToggle} />
    </div>
  );
});

const TaskCardContent = memo(function TaskCardContent({ task, index, columnId, onToggle }: TaskCardProps) {
  return (
    <div className="flex items-start justify-between gap-2">
      <div className="min-w-0 flex-1">
        <div className="flex items-center gap-2">
          <GripVertical className="size-3 md:size-4 shrink-0 text-muted-foreground" />
          <span className="shrink-0 text-xs md:text-sm font-semibold text-muted-foreground">{index + 1}.</span>
          <span
            data-slot="task-title"
            className={mergeClasses(
              "truncate text-xs md:text-sm font-semibold",
              task.completed ? "line-through text-muted-foreground" : "text-foreground",
            )}
          >
            {task.title}
          </span>
        </div>
        <div className="mt-2 ml-7 md:ml-9 flex items-center gap-1.5 text-xs text-muted-foreground">
          <Clock className="size-3" />
          <span className="whitespace-nowrap">{task.duration}</span>
        </div>
        {task.completed && columnId === "today" && (
          <span className="mt-2 ml-7 md:ml-9 inline-block rounded-(--radius) bg-primary/20 px-2 py-0.5 text-xs font-medium text-primary">
            Prep
          </span>
        )}
      </div>
      <button
        type="button"
        aria-label={task.completed ? "Mark as not done" : "Mark as done"}
        aria-pressed={task.completed}
        onClick={() => onToggle(columnId, task.id)}
        className="shrink-0 rounded-full p-1 hover:bg-accent"
      >
        {task.completed ? (
          <CircleCheck className="size-4 md:size-5 text-primary" />
        ) : (
          <Circle className="size-4 md:size-5 text-muted-foreground" />
        )}
      </button>
    </div>
  );
});
