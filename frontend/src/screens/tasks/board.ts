import type { UniqueIdentifier } from "@dnd-kit/core";
import { arrayMove } from "@dnd-kit/sortable";
import type { TaskPositionUpdate, TaskResponse } from "../../services/task.service";

// The board's columns in their order; a column's id is the status it shows and gives.
export const taskColumns = [
  { id: "backlog", title: "Backlog" },
  { id: "this_week", title: "This Week" },
  { id: "today", title: "Today" },
  { id: "done", title: "Done" },
] as const;

export type ColumnId = (typeof taskColumns)[number]["id"];

export interface BoardCard {
  id: number;
  title: string;
  duration: string;
  completed: boolean;
  date?: string;
}

// The cards of each column in display order.
export type Columns = Record<ColumnId, BoardCard[]>;

// One value for each column, made afresh for each.
export function perColumn<T>(value: () => T): Record<ColumnId, T> {
  return Object.fromEntries(taskColumns.map((column) => [column.id, value()])) as Record<ColumnId, T>;
}

export function emptyColumns(): Columns {
  return perColumn(() => []);
}

function isColumnId(id: UniqueIdentifier): id is ColumnId {
  return taskColumns.some((column) => column.id === id);
}

export function cardFromTask(task: TaskResponse): BoardCard {
  const card: BoardCard = {
    id: task.id,
    title: task.title,
    duration: task.duration_minutes ? `${task.duration_minutes} Min` : "20 Min",
    completed: task.completed_at != null,
  };
  if (task.completed_at != null) {
    card.date = new Date(task.completed_at).toLocaleDateString("en-US", {
      weekday: "short",
      month: "short",
      day: "numeric",
      year: "numeric",
    });
  }
  return card;
}

// Tasks into their columns in the answer's order; a status that names no column is not shown.
export function sortIntoColumns(tasks: TaskResponse[]): Columns {
  const columns = emptyColumns();
  for (const task of tasks) {
    if (isColumnId(task.status)) columns[task.status].push(cardFromTask(task));
  }
  return columns;
}

// The column holding the card. Card ids are numbers and column ids texts, so the comparison
// keeps the types.
function columnOfCard(columns: Columns, cardId: UniqueIdentifier): ColumnId | undefined {
  return taskColumns.find((column) => columns[column.id].some((card) => card.id === cardId))?.id;
}

// The column that a drop target stands for: the column itself, or the one holding the target card.
function columnOfTarget(columns: Columns, targetId: UniqueIdentifier): ColumnId | undefined {
  return isColumnId(targetId) ? targetId : columnOfCard(columns, targetId);
}

// Moves the dragged card into the target's column while the drag passes over it: at the end for
// the column's own drop zone, after the target card when that card is the column's last, before
// it otherwise. Undefined when the drag stays within one column or either side is unknown.
export function moveAcrossColumns(
  columns: Columns,
  draggedId: UniqueIdentifier,
  targetId: UniqueIdentifier,
): Columns | undefined {
  const source = columnOfCard(columns, draggedId);
  const target = columnOfTarget(columns, targetId);
  if (!source || !target || source === target) return undefined;
  const dragged = columns[source].find((card) => card.id === draggedId)!;
  const cards = columns[target];
  let place = cards.length;
  if (!isColumnId(targetId)) {
    const index = cards.findIndex((card) => card.id === targetId);
    place = index === cards.length - 1 ? index + 1 : index;
  }
  return {
    ...columns,
    [source]: columns[source].filter((card) => card.id !== draggedId),
    [target]: [...cards.slice(0, place), dragged, ...cards.slice(place)],
  };
}

// The arrangement once the card is dropped: dropped on another card of its column, it takes
// that card's place. Undefined when no column holds the card.
export function dropInColumn(
  columns: Columns,
  draggedId: UniqueIdentifier,
  targetId: UniqueIdentifier,
): Columns | undefined {
  const column = columnOfCard(columns, draggedId);
  if (!column) return undefined;
  const cards = columns[column];
  const from = cards.findIndex((card) => card.id === draggedId);
  const to = cards.findIndex((card) => card.id === targetId);
  if (to === -1 || to === from) return columns;
  return { ...columns, [column]: arrayMove(cards, from, to) };
}

export interface CardPlace {
  column: ColumnId;
  index: number;
}

export function placeOfCard(columns: Columns, cardId: UniqueIdentifier): CardPlace | undefined {
  const column = columnOfCard(columns, cardId);
  return column && { column, index: columns[column].findIndex((card) => card.id === cardId) };
}

// Puts the card back at the place it had, keeping whatever else changed on the board meanwhile.
export function returnCard(columns: Columns, cardId: UniqueIdentifier, place: CardPlace): Columns {
  const now = columnOfCard(columns, cardId);
  if (!now) return columns;
  const card = columns[now].find((c) => c.id === cardId)!;
  const without = { ...columns, [now]: columns[now].filter((c) => c.id !== cardId) };
  const cards = without[place.column];
  const index = Math.min(place.index, cards.length);
  return { ...without, [place.column]: [...cards.slice(0, index), card, ...cards.slice(index)] };
}

// The board with the card's done mark flipped, in whichever column it is.
export function withCompletionToggled(columns: Columns, cardId: number): Columns {
  return Object.fromEntries(
    taskColumns.map(({ id }) => [
      id,
      columns[id].map((card) => (card.id === cardId ? { ...card, completed: !card.completed } : card)),
    ]),
  ) as Columns;
}

// Every card of every column with its place in its column and the column as its status.
export function positionUpdates(columns: Columns): TaskPositionUpdate[] {
  return taskColumns.flatMap((column) =>
    columns[column.id].map((card, position) => ({ id: card.id, position, status: column.id })),
  );
}

// The share of done cards as a whole percentage, halves rounded up; worked out in integers so
// that 23 of 40 gives 58, not the 57 of floating point.
export function percentage(done: number, count: number): number {
  if (count === 0) return 0;
  return Math.floor((done * 200 + count) / (2 * count));
}

export function taskCountText(count: number): string {
  return `${count} Task${count > 1 ? "s" : ""}`;
}
