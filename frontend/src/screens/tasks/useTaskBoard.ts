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

const signedInUserId = (): string | undefined => authService.signedInUser()?.id;

const noTexts = () => perColumn(() => "");

// What the board says when a call fails; every other failure only goes to the console.
export const boardFailures = {
  load: "Failed to load tasks",
  add: "Failed to create task",
  save: "Failed to save task positions",
} as const;

// The board's state and actions. Without a signed-in user every action ends at once. Every action
// keeps the same identity across drawings, so that columns and cards drawn again for another
// reason can be skipped.
export function useTaskBoard() {
  const [columns, setColumnsState] = useState<Columns>(emptyColumns);
  const [addTexts, setAddTexts] = useState(noTexts);
  const [activeId, setActiveId] = useState<UniqueIdentifier | null>(null);
  const [loading, setLoading] = useState(true);
  const [loadFailed, setLoadFailed] = useState(false);
  // The last add or save that failed, until the next add or drop.
  const [failure, setFailure] = useState("");
  // Drag events read the arrangement synchronously, so the latest one is kept beside the state.
  const columnsRef = useRef(columns);
  const dragOrigin = useRef<CardPlace | undefined>(undefined);

  const setColumns = useCallback((next: Columns) => {
    columnsRef.current = next;
    setColumnsState(next);
  }, []);

  // True when the tasks were loaded.
  const loadTasks = useCallback(
    async (userId: string) => {
      try {
        setColumns(sortIntoColumns(await taskService.getTasks(userId)));
        return true;
      } catch (error) {
        console.error("Failed to load tasks:", error);
        return false;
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
    void loadTasks(userId).then((loaded) => {
      setLoadFailed(!loaded);
      setLoading(false);
    });
  }, [loadTasks]);

  const setAddText = useCallback(
    (columnId: ColumnId, text: string) => setAddTexts((texts) => ({ ...texts, [columnId]: text })),
    [],
  );

  // Sends the text the field shows and empties the field at once, so that the next title starts
  // afresh; a failed add puts the text back unless something else was typed meanwhile.
  const addTask = useCallback(
    async (columnId: ColumnId, typed: string) => {
      const userId = signedInUserId();
      if (!userId) return;
      const title = typed.trim();
      if (!title) return;
      setFailure("");
      setAddText(columnId, "");
      try {
        const task = await taskService.createTask(userId, { title, status: columnId, duration_minutes: 20 });
        const now = columnsRef.current;
        setColumns({ ...now, [columnId]: [...now[columnId], cardFromTask(task)] });
      } catch (error) {
        console.error("Failed to create task:", error);
        setFailure(boardFailures.add);
        setAddTexts((texts) => (texts[columnId].trim() ? texts : { ...texts, [columnId]: typed }));
      }
    },
    [setAddText, setColumns],
  );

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

  const clearColumn = useCallback(
    async (columnId: ColumnId) => {
      const userId = signedInUserId();
      if (!userId) return;
      try {
        await taskService.clearColumnTasks(userId, columnId);
        setColumns({ ...columnsRef.current, [columnId]: [] });
      } catch (error) {
        console.error("Failed to clear tasks:", error);
      }
    },
    [setColumns],
  );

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

  // After a refused save the board shows what is stored: it loads the tasks again, and when that
  // fails too, the card goes back to where the drag began.
  const savePositions = async (userId: string, arrangement: Columns, cardId: UniqueIdentifier, origin?: CardPlace) => {
    try {
      await taskService.updateTaskPositions(userId, positionUpdates(arrangement));
    } catch (error) {
      console.error("Failed to save task positions:", error);
      setFailure(boardFailures.save);
      if (!(await loadTasks(userId)) && origin) setColumns(returnCard(columnsRef.current, cardId, origin));
    }
  };

  // The drop is drawn at once; the save's answer is not waited for.
  const dragEnd = ({ active, over }: DragEndEvent) => {
    const userId = signedInUserId();
    if (!userId || !over) return putBack(active.id);
    const origin = dragOrigin.current;
    dragOrigin.current = undefined;
    forgetDragged(active.id);
    const dropped = dropInColumn(columnsRef.current, active.id, over.id);
    if (!dropped) return;
    setFailure("");
    setColumns(dropped);
    void savePositions(userId, dropped, active.id, origin);
  };

  const dragCancel = ({ active }: { active: { id: UniqueIdentifier } }) => putBack(active.id);

  const activeCard = activeId == null ? undefined : Object.values(columns).flat().find((card) => card.id === activeId);

  return {
    columns,
    addTexts,
    activeCard,
    loading,
    loadFailed,
    failure,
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
