import { SortableContext, verticalListSortingStrategy } from "@dnd-kit/sortable";
import { CircleCheck } from "lucide-react";
import { memo, useMemo } from "react";
import { Button } from "../../components/ui/button";
import { Progress } from "../../components/ui/progress";
import { type BoardCard, type ColumnId, percentage, taskCountText } from "./board";
import { TaskCard } from "./TaskCard";
import { TaskColumn } from "./TaskColumn";

export interface ColumnPanelProps {
  column: { id: ColumnId; title: string };
  cards: BoardCard[];
  addText: string;
  onAddTextChange: (columnId: ColumnId, text: string) => void;
  // Called with the text the field shows when Enter is pressed.
  onAdd: (columnId: ColumnId, typed: string) => unknown;
  onToggle: (columnId: ColumnId, taskId: number) => unknown;
  onClear: (columnId: ColumnId) => unknown;
}

// One column's box: its header, progress or count, add field, drop zone and "All Clear". Drawn
// again only when its own inputs change, so a drop in one column leaves the others alone.
export const ColumnPanel = memo(function ColumnPanel({
  column,
  cards,
  addText,
  onAddTextChange,
  onAdd,
  onToggle,
  onClear,
}: ColumnPanelProps) {
  const items = useMemo(() => cards.map((card) => card.id), [cards]);
  const count = cards.length;
  const done = cards.filter((card) => card.completed).length;
  const percent = percentage(done, count);
  const showsProgress = count > 0 && (column.id === "this_week" || column.id === "today");
  const showsDoneCount = count > 0 && column.id === "done";
  return (
    <section
      id={column.id}
      className="flex h-[500px] md:h-[550px] lg:h-[600px] flex-col rounded-lg md:rounded-2xl border bg-card p-4 md:p-5 lg:p-6 shadow-sm hover:shadow-lg transition-shadow"
    >
      <div className="mb-3 flex items-center justify-between gap-2">
        <h2 className="text-lg md:text-xl font-bold text-foreground">{column.title}</h2>
        {showsDoneCount && <span className="text-xs text-muted-foreground">{taskCountText(count)} this Month</span>}
      </div>
      {showsProgress && (
        <div data-slot="column-progress" className="mb-3">
          <div className="flex items-center gap-2">
            <Progress value={percent} className="flex-1" />
            <span className="min-w-[40px] text-right text-xs text-muted-foreground">
              {done}/{count}
            </span>
          </div>
          <div className="mt-1 text-right text-xs text-muted-foreground">{percent}% Complete</div>
        </div>
      )}
      {showsDoneCount && (
        <div data-slot="column-summary" className="mb-3 flex justify-between text-xs text-muted-foreground">
          <span>{cards[0].date ?? ""}</span>
          <span>{taskCountText(count)}</span>
        </div>
      )}
      <input
        type="text"
        data-column={column.id}
        value={addText}
        placeholder="Type task name and press Enter..."
        onChange={(event) => onAddTextChange(column.id, event.target.value)}
        onKeyDown={(event) => {
          if (event.key === "Enter" && !event.nativeEvent.isComposing) onAdd(column.id, event.currentTarget.value);
        }}
        className="w-full rounded-md border bg-muted/30 px-3 py-2 text-xs md:text-sm outline-none focus:border-ring focus:ring-2 focus:ring-ring/20"
      />
      <div className="my-3 h-px bg-border/60" />
      <TaskColumn column={column}>
        <SortableContext id={column.id} items={items} strategy={verticalListSortingStrategy}>
          {cards.map((card, index) => (
            <TaskCard key={card.id} task={card} index={index} columnId={column.id} onToggle={onToggle} />
          ))}
        </SortableContext>
        {count === 0 && (
          <div className="flex flex-1 items-center justify-center text-xs text-muted-foreground">
            Drop tasks here or type above
          </div>
        )}
      </TaskColumn>
      {count > 0 && (
        <Button variant="secondary" size="sm" onClick={() => onClear(column.id)} className="mt-3 w-full text-xs md:text-sm">
          <CircleCheck className="size-4 md:size-5" />
          All Clear
        </Button>
      )}
    </section>
  );
});
