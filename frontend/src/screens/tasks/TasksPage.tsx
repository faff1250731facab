import {
  closestCorners,
  DndContext,
  DragOverlay,
  KeyboardSensor,
  MeasuringStrategy,
  PointerSensor,
  useSensor,
  useSensors,
} from "@dnd-kit/core";
import { sortableKeyboardCoordinates } from "@dnd-kit/sortable";
import { taskColumns } from "./board";
import { BoardFailure } from "./BoardFailure";
import { ColumnPanel } from "./ColumnPanel";
import { FloatingTaskCard } from "./FloatingTaskCard";
import { boardFailures, useTaskBoard } from "./useTaskBoard";

// The task board: four columns of cards to add, complete, drag and clear.
export function TasksPage() {
  const board = useTaskBoard();
  const sensors = useSensors(
    // A press that moves less than this stays a click.
    useSensor(PointerSensor, { activationConstraint: { distance: 8 } }),
    useSensor(KeyboardSensor, { coordinateGetter: sortableKeyboardCoordinates }),
  );
  return (
    <div className="min-h-0 flex-1 overflow-y-auto overflow-x-hidden bg-background p-4 md:p-6 lg:p-8">
      <div className="mx-auto max-w-[80rem]">
        <h1 className="mb-4 md:mb-6 lg:mb-8 text-2xl md:text-3xl lg:text-4xl font-bold text-foreground">
          Tasks
        </h1>
        {board.loading ? (
          <div className="flex min-h-[200px] items-center justify-center text-muted-foreground">Loading tasks...</div>
        ) : board.loadFailed ? (
          // Columns that were never loaded would pass for empty ones.
          <BoardFailure text={boardFailures.load} />
        ) : (
          <DndContext
            sensors={sensors}
            collisionDetection={closestCorners}
            // Cards change columns mid-drag, so their places are measured afresh as they move.
            measuring={{ droppable: { strategy: MeasuringStrategy.Always } }}
            onDragStart={board.dragStart}
            onDragOver={board.dragOver}
            onDragEnd={board.dragEnd}
            onDragCancel={board.dragCancel}
          >
            {board.failure && <BoardFailure text={board.failure} />}
            <div className="grid grid-cols-1 sm:grid-cols-2 lg:grid-cols-3 xl:grid-cols-4 gap-4 md:gap-5 lg:gap-6">
              {taskColumns.map((column) => (
                <ColumnPanel
                  key={column.id}
                  column={column}
                  cards={board.columns[column.id]}
                  addText={board.addTexts[column.id]}
                  onAddTextChange={board.setAddText}
                  onAdd={board.addTask}
                  onToggle={board.toggleTask}
                  onClear={board.clearColumn}
                />
              ))}
            </div>
            <DragOverlay>{board.activeCard && <FloatingTaskCard card={board.activeCard} />}</DragOverlay>
          </DndContext>
        )}
      </div>
    </div>
  );
}
