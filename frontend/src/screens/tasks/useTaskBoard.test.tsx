// @vitest-environment jsdom
import type { DragEndEvent, DragOverEvent, DragStartEvent } from "@dnd-kit/core";
import { act, cleanup, renderHook, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { storage, storageKeys } from "../../services/storage";
import type { TaskResponse } from "../../services/task.service";
import { installFakeBridge, removeFakeBridge } from "../../services/test-bridge";
import { useTaskBoard } from "./useTaskBoard";

function task(id: number, status: string): TaskResponse {
  return {
    id, title: `t${id}`, status, completed_at: null, description: null, priority: null, duration_minutes: 20, tags: null,
    due_date: null, position: 0, created_at: "2025-01-01T00:00:00Z", updated_at: "2025-01-01T00:00:00Z",
  };
}

const stored = [task(1, "backlog"), task(2, "backlog"), task(3, "this_week")];

beforeEach(() => {
  storage.write(storageKeys.authToken, "tok");
  storage.write(storageKeys.user, JSON.stringify({ id: "user_abc123" }));
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  removeFakeBridge();
  localStorage.clear();
  vi.restoreAllMocks();
});

interface Pending {
  command: string;
  answer: (value: unknown) => void;
  refuse: (error: unknown) => void;
}

// The board loaded from `stored`; every later call waits until the test answers it.
async function loadedBoard() {
  const pending: Pending[] = [];
  let loaded = false;
  const { calls } = installFakeBridge((command) => {
    if (command === "get_tasks" && !loaded) {
      loaded = true;
      return Promise.resolve(stored);
    }
    return new Promise((answer, refuse) => pending.push({ command, answer, refuse }));
  });
  const hook = renderHook(() => useTaskBoard());
  await waitFor(() => expect(hook.result.current.loading).toBe(false));
  const ids = () => Object.fromEntries(Object.entries(hook.result.current.columns).map(([id, cards]) => [id, cards.map((c) => c.id)]));
  // Card 1 dragged from Backlog over card 3 of This Week and dropped there.
  const drop = () =>
    act(() => {
      const active = { id: 1 } as DragStartEvent["active"];
      const over = { id: 3 } as DragOverEvent["over"];
      hook.result.current.dragStart({ active } as DragStartEvent);
      hook.result.current.dragOver({ active, over } as DragOverEvent);
      hook.result.current.dragEnd({ active, over } as DragEndEvent);
    });
  const next = async (command: string) => {
    await waitFor(() => expect(pending[0]?.command).toBe(command));
    return pending.shift()!;
  };
  const settle = (call: Pending, how: "answer" | "refuse", value?: unknown) =>
    act(async () => (how === "answer" ? call.answer(value) : call.refuse("Failed: connection lost")));
  return { hook, calls, ids, drop, next, settle };
}

const dropped = { backlog: [2], this_week: [1, 3], today: [], done: [] };
const asStored = { backlog: [1, 2], this_week: [3], today: [], done: [] };

it("draws the drop and lets the floating copy go before the save is answered", async () => {
  const { hook, calls, ids, drop, next, settle } = await loadedBoard();
  await drop();
  expect(ids()).toEqual(dropped);
  expect(hook.result.current.activeCard).toBeUndefined();
  const save = await next("update_task_positions");
  expect(calls.at(-1)?.args).toMatchObject({
    updates: [
      { id: 2, position: 0, status: "backlog" },
      { id: 1, position: 0, status: "this_week" },
      { id: 3, position: 1, status: "this_week" },
    ],
  });
  await settle(save, "answer", { message: "ok" });
  expect(ids()).toEqual(dropped);
  expect(hook.result.current.failure).toBe("");
});

// What the board shows once a refused save has played out against the other answers.
it.each<[string, (board: Awaited<ReturnType<typeof loadedBoard>>) => Promise<void>, Record<string, number[]>]>([
  [
    "the reload answers the stored board",
    async ({ next, settle }) => {
      await settle(await next("update_task_positions"), "refuse");
      await settle(await next("get_tasks"), "answer", stored);
    },
    asStored,
  ],
  [
    "the reload is refused too: the card goes back where the drag began",
    async ({ next, settle }) => {
      await settle(await next("update_task_positions"), "refuse");
      await settle(await next("get_tasks"), "refuse");
    },
    asStored,
  ],
  [
    "a task added while the save was on its way stays when the card goes back",
    async ({ hook, next, settle }) => {
      const save = await next("update_task_positions");
      void act(() => void hook.result.current.addTask("today", "New"));
      const add = await next("create_task");
      await settle(add, "answer", task(9, "today"));
      await settle(save, "refuse");
      await settle(await next("get_tasks"), "refuse");
    },
    { ...asStored, today: [9] },
  ],
])("a refused save: %s", async (_name, play, shown) => {
  const board = await loadedBoard();
  await board.drop();
  await play(board);
  expect(board.ids()).toEqual(shown);
  expect(board.hook.result.current.failure).toBe("Failed to save task positions");
});

it("the next drop clears the failure and is saved", async () => {
  const { hook, ids, drop, next, settle } = await loadedBoard();
  await drop();
  await settle(await next("update_task_positions"), "refuse");
  await settle(await next("get_tasks"), "refuse");
  expect(hook.result.current.failure).toBe("Failed to save task positions");
  await drop();
  expect(hook.result.current.failure).toBe("");
  await settle(await next("update_task_positions"), "answer", { message: "ok" });
  expect(ids()).toEqual(dropped);
  expect(hook.result.current.failure).toBe("");
});
