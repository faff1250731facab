import type { DragEndEvent, DragOverEvent, DragStartEvent, UniqueIdentifier } from "@dnd-kit/core";
import { useCallback, useEffect, useRef, useState } from "react";
import { authService } from "../../services/auth.service";
import { taskService } from "../../services/task.service";
import {
  type CardPlace,
  cardFromTask,
  type ColumnId,
  type Columns,
  dropInColumn,
  emptyColumns,
  moveAcrossColumns,
  perColumn,
  placeOfCard,
  positionUpdates,
  returnCard,
  sortIntoColumns,
  withCompletionToggled,
} from "./board";

const signedInUserId = (): string | undefined => authService.storedUser()?.id;

const noTexts = () => perColumn(() => "");

// The board's state and actions. Without a signed-in user every action ends at once.
export function useTaskBoard() {
  const [columns, setColumnsState] = useState<Columns>(emptyColumns);
  const [addTexts, setAddTexts] = useState(noTexts);
  const [activeId, setActiveId] = useState<UniqueIdentifier | null>(null);
  const [loading, setLoading] = useState(true);
  // Drag events read the arrangement synchronously, so the latest one is kept beside the state.
  const columnsRef = useRef(columns);
  const dragOrigin = useRef<CardPlace | undefined>(undefined);

  const setColumns = useCallback((next: Columns) => {
    columnsRef.current = next;
    setColumnsState(next);
  }, []);

  const loadTasks = useCallback(
    async (userId: string) => {
      try {
        setColumns(sortIntoColumns(await taskService.getTasks(userId)));
      } catch (error) {
        console.error("Failed to load tasks:", error);
      }
    },
    [setColumns],
  );

  useEffect(() => {
    const userId = signedInUserId();
    if (!userId) {
      setLoading(false);
      return;
    }
    void loadTasks(userId).finally(() => setLoading(false));
  }, [loadTasks]);

  const setAddText = (columnId: ColumnId, text: string) => setAddTexts((texts) => ({ ...texts, [columnId]: text }));

  const addTask = async (columnId: ColumnId) => {
    const userId = signedInUserId();
    if (!userId) return;
    const title = addTexts[columnId].trim();
    if (!title) return;
    try {
      const task = await taskService.createTask(userId, { title, status: columnId, duration_minutes: 20 });
      const now = columnsRef.current;
      setColumns({ ...now, [columnId]: [...now[columnId], cardFromTask(task)] });
      setAddText(columnId, "");
    } catch (error) {
      console.error("Failed to create task:", error);
    }
  };

  // Stable, so that cards drawn again for another reason can be skipped.
  const toggleTask = useCallback(
    async (_columnId: ColumnId, taskId: number) => {
      const userId = signedInUserId();
      if (!userId) return;
      try {
        await taskService.toggleTaskCompletion(taskId, userId);
        setColumns(withCompletionToggled(columnsRef.current, taskId));
      } catch (error) {
        console.error("Failed to toggle task completion:", error);
      }
    },
    [setColumns],
  );

  const clearColumn = async (columnId: ColumnId) => {
    const userId = signedInUserId();
    if (!userId) return;
    try {
      await taskService.clearColumnTasks(userId, columnId);
      setColumns({ ...columnsRef.current, [columnId]: [] });
    } catch (error) {
      console.error("Failed to clear tasks:", error);
    }
  };

  const forgetDragged = (id: UniqueIdentifier) => setActiveId((current) => (current === id ? null : current));

  // A drag that ends without being saved leaves the card where it was when the drag began.
  const putBack = (id: UniqueIdentifier) => {
    if (dragOrigin.current) setColumns(returnCard(columnsRef.current, id, dragOrigin.current));
    dragOrigin.current = undefined;
    forgetDragged(id);
  };

  const dragStart = ({ active }: DragStartEvent) => {
    dragOrigin.current = placeOfCard(columnsRef.current, active.id);
    setActiveId(active.id);
  };

  const dragOver = ({ active, over }: DragOverEvent) => {
    if (!over) return;
    const moved = moveAcrossColumns(columnsRef.current, active.id, over.id);
    if (moved) setColumns(moved);
  };

  const dragEnd = async ({ active, over }: DragEndEvent) => {
    const userId = signedInUserId();
    if (!userId || !over) return putBack(active.id);
    dragOrigin.current = undefined;
    const dropped = dropInColumn(columnsRef.current, active.id, over.id);
    if (!dropped) return forgetDragged(active.id);
    setColumns(dropped);
    try {
      await taskService.updateTaskPositions(userId, positionUpdates(dropped));
    } catch (error) {
      console.error("Failed to save task positions:", error);
      // The board shows only what is stored.
      await loadTasks(userId);
    }
    forgetDragged(active.id);
  };

  const dragCancel = ({ active }: { active: { id: UniqueIdentifier } }) => putBack(active.id);

  const activeCard = activeId == null ? undefined : Object.values(columns).flat().find((card) => card.id === activeId);

  return {
    columns,
    addTexts,
    activeCard,
    loading,
    setAddText,
    addTask,
    toggleTask,
    clearColumn,
    dragStart,
    dragOver,
    dragEnd,
    dragCancel,
  };
}
