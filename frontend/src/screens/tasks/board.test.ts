import { describe, expect, it } from "vitest";
import type { TaskResponse } from "../../services/task.service";
import {
  cardFromTask,
  type Columns,
  dropInColumn,
  emptyColumns,
  moveAcrossColumns,
  percentage,
  placeOfCard,
  positionUpdates,
  returnCard,
  sortIntoColumns,
  taskCountText,
  withCompletionToggled,
} from "./board";

function task(id: number, status: string, extra: Partial<TaskResponse> = {}): TaskResponse {
  return {
    id,
    title: `t${id}`,
    description: null,
    status,
    priority: null,
    duration_minutes: 20,
    tags: null,
    due_date: null,
    completed_at: null,
    position: 0,
    created_at: "2025-01-01T00:00:00Z",
    updated_at: "2025-01-01T00:00:00Z",
    ...extra,
  };
}

// A board of card ids by column; titles and the rest do not matter to the placement rules.
function board(ids: Partial<Record<keyof Columns, number[]>>): Columns {
  const columns = emptyColumns();
  for (const [column, list] of Object.entries(ids)) {
    columns[column as keyof Columns] = list.map((id) => cardFromTask(task(id, column)));
  }
  return columns;
}

const ids = (columns: Columns | undefined) =>
  columns && Object.fromEntries(Object.entries(columns).map(([column, cards]) => [column, cards.map((c) => c.id)]));

describe("cards from tasks", () => {
  it.each([
    { duration_minutes: 45, completed_at: null, duration: "45 Min", completed: false, date: undefined },
    { duration_minutes: null, completed_at: null, duration: "20 Min", completed: false, date: undefined },
    { duration_minutes: 0, completed_at: null, duration: "20 Min", completed: false, date: undefined },
    { duration_minutes: 5, completed_at: "2025-01-31T12:00:00Z", duration: "5 Min", completed: true, date: "Fri, Jan 31, 2025" },
  ])("$duration_minutes min, completed at $completed_at", ({ duration_minutes, completed_at, ...card }) => {
    expect(cardFromTask(task(7, "today", { duration_minutes, completed_at }))).toEqual({ id: 7, title: "t7", ...card });
  });

  it("sorts tasks into the columns in the answer's order and leaves out unknown statuses", () => {
    const tasks = [task(3, "today"), task(1, "Today"), task(2, "done"), task(5, "today"), task(4, "archive")];
    expect(ids(sortIntoColumns(tasks))).toEqual({ backlog: [], this_week: [], today: [3, 5], done: [2] });
  });
});

describe("a card dragged over another column", () => {
  const start = board({ backlog: [1, 2], today: [10, 11, 12] });
  it.each([
    { over: 12, today: [10, 11, 12, 1], why: "after the target when it is the last card" },
    { over: 11, today: [10, 1, 11, 12], why: "before any other target card" },
    { over: 10, today: [1, 10, 11, 12], why: "before the first card" },
    { over: "today", today: [10, 11, 12, 1], why: "at the end on the column's own zone" },
  ])("lands $why", ({ over, today }) => {
    expect(ids(moveAcrossColumns(start, 1, over))).toEqual({ backlog: [2], this_week: [], today, done: [] });
  });

  it("lands alone in an empty column", () => {
    expect(ids(moveAcrossColumns(start, 2, "done"))).toEqual({ backlog: [1], this_week: [], today: [10, 11, 12], done: [2] });
  });

  it.each([
    { dragged: 1, over: 2, why: "a card of its own column" },
    { dragged: 1, over: "backlog", why: "its own column" },
    { dragged: 99, over: "today", why: "an unknown dragged card" },
    { dragged: 1, over: "12", why: "a text that only looks like a card id" },
    { dragged: "1", over: 12, why: "a dragged id given as text" },
  ])("moves nothing for $why", ({ dragged, over }) => {
    expect(moveAcrossColumns(start, dragged, over)).toBeUndefined();
  });
});

describe("a dropped card", () => {
  const start = board({ backlog: [1, 2, 3], done: [9] });
  it.each([
    { over: 3, backlog: [2, 3, 1], why: "takes a later card's place" },
    { over: 1, backlog: [1, 2, 3], why: "stays on itself" },
    { over: "backlog", backlog: [1, 2, 3], why: "stays on its column's zone" },
    { over: 9, backlog: [1, 2, 3], why: "ignores a card of another column" },
  ])("$why", ({ over, backlog }) => {
    expect(ids(dropInColumn(start, 1, over))).toEqual({ backlog, this_week: [], today: [], done: [9] });
  });

  it("takes an earlier card's place", () => {
    expect(ids(dropInColumn(start, 3, 1))?.backlog).toEqual([3, 1, 2]);
  });

  it("is not found when no column holds it", () => {
    expect(dropInColumn(start, 5, 1)).toBeUndefined();
  });
});

describe("a card whose drag is called off", () => {
  it("goes back to its place, with what changed meanwhile kept", () => {
    const start = board({ backlog: [1, 2, 3], today: [8] });
    const place = placeOfCard(start, 2)!;
    expect(place).toEqual({ column: "backlog", index: 1 });
    const moved = moveAcrossColumns(start, 2, 8)!;
    const meanwhile = { ...moved, done: [cardFromTask(task(9, "done"))] };
    expect(ids(returnCard(meanwhile, 2, place))).toEqual({ backlog: [1, 2, 3], this_week: [], today: [8], done: [9] });
  });

  it("goes to the end when its column has fewer cards now, and nowhere once it is gone", () => {
    const shrunk = board({ backlog: [1], today: [2] });
    expect(ids(returnCard(shrunk, 2, { column: "backlog", index: 4 }))?.backlog).toEqual([1, 2]);
    expect(returnCard(shrunk, 5, { column: "backlog", index: 0 })).toBe(shrunk);
  });
});

describe("a card's done mark", () => {
  const start = board({ backlog: [1], today: [2, 3] });
  start.today[1] = { ...start.today[1], completed: true };
  const done = (columns: Columns) => Object.values(columns).flat().map((card) => [card.id, card.completed]);
  it.each([
    { card: 1, marks: [[1, true], [2, false], [3, true]], why: "is set on an open card" },
    { card: 3, marks: [[1, false], [2, false], [3, false]], why: "is taken off a done card" },
    { card: 9, marks: [[1, false], [2, false], [3, true]], why: "stays as it was for an unknown card" },
  ])("$why and nowhere else", ({ card, marks }) => {
    const toggled = withCompletionToggled(start, card);
    expect(done(toggled)).toEqual(marks);
    expect(ids(toggled)).toEqual(ids(start));
  });
});

it("saves every card of every column with its place and its column", () => {
  expect(positionUpdates(board({ done: [4], backlog: [7, 3], today: [5] }))).toEqual([
    { id: 7, position: 0, status: "backlog" },
    { id: 3, position: 1, status: "backlog" },
    { id: 5, position: 0, status: "today" },
    { id: 4, position: 0, status: "done" },
  ]);
  expect(positionUpdates(emptyColumns())).toEqual([]);
});

it.each([
  [0, 0, 0],
  [0, 4, 0],
  [1, 3, 33],
  [2, 3, 67],
  [1, 8, 13],
  [23, 40, 58],
  [1, 200, 1],
  [3, 3, 100],
])("%i done of %i is %i%%", (done, count, expected) => {
  expect(percentage(done, count)).toBe(expected);
});

it.each([
  [1, "1 Task"],
  [2, "2 Tasks"],
  [12, "12 Tasks"],
])("%i reads %s", (count, text) => {
  expect(taskCountText(count)).toBe(text);
});
