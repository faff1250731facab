// @vitest-environment jsdom
import { cleanup, fireEvent, render, waitFor, within } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import type { InvokeArgs } from "../../services/bridge";
import { storage, storageKeys } from "../../services/storage";
import type { TaskResponse } from "../../services/task.service";
import { installFakeBridge, removeFakeBridge } from "../../services/test-bridge";
import { TasksPage } from "./TasksPage";

function task(id: number, title: string, status: string, completed_at: string | null = null): TaskResponse {
  return {
    id, title, status, completed_at, description: null, priority: null, duration_minutes: 30, tags: null,
    due_date: null, position: 0, created_at: "2025-01-01T00:00:00Z", updated_at: "2025-01-01T00:00:00Z",
  };
}

let errors: unknown[][];
beforeEach(() => {
  storage.write(storageKeys.authToken, "tok");
  storage.write(storageKeys.user, JSON.stringify({ id: "user_abc123" }));
  errors = [];
  vi.spyOn(console, "error").mockImplementation((...line) => void errors.push(line));
});
afterEach(() => {
  cleanup();
  removeFakeBridge();
  localStorage.clear();
  vi.restoreAllMocks();
});

async function showBoard(answer: (command: string, args?: InvokeArgs) => Promise<unknown>) {
  const bridge = installFakeBridge(answer);
  const view = render(<TasksPage />);
  // Without a user, loading ends before the first answer could.
  if (storage.read(storageKeys.user)) expect(view.getByText("Loading tasks...")).toBeTruthy();
  await waitFor(() => expect(view.queryByText("Loading tasks...")).toBeNull());
  const column = (id: string) => within(view.container.querySelector<HTMLElement>(`section#${id}`)!);
  return { ...bridge, view, column };
}

it("without a stored user calls nothing and shows four empty columns", async () => {
  localStorage.removeItem(storageKeys.user);
  const { calls, view } = await showBoard(async () => []);
  fireEvent.change(view.container.querySelector("input[data-column=today]")!, { target: { value: "Buy milk" } });
  fireEvent.keyDown(view.container.querySelector("input[data-column=today]")!, { key: "Enter" });
  expect(calls).toEqual([]);
  expect(view.getAllByText("Drop tasks here or type above")).toHaveLength(4);
  expect(view.queryByText("All Clear")).toBeNull();
});

it("draws the loaded tasks with progress, the done count and the badge", async () => {
  const done = "2025-01-31T12:00:00Z";
  const { column, view } = await showBoard(async () => [
    task(1, "Plan", "this_week", done),
    task(2, "Write", "this_week"),
    task(3, "Ship", "this_week"),
    task(4, "Stretch", "today", done),
    task(5, "Old", "done", done),
    task(6, "Older", "done"),
    task(7, "Lost", "archived"),
  ]);
  expect(column("this_week").getByText("1/3")).toBeTruthy();
  expect(column("this_week").getByText("33% Complete")).toBeTruthy();
  expect(column("today").getByText("100% Complete")).toBeTruthy();
  expect(column("today").getByText("Prep")).toBeTruthy();
  expect(column("this_week").queryByText("Prep")).toBeNull();
  expect(column("done").getByText("2 Tasks this Month")).toBeTruthy();
  expect(column("done").getByText("2 Tasks")).toBeTruthy();
  expect(column("done").getByText("Fri, Jan 31, 2025")).toBeTruthy();
  expect(column("done").queryByText(/Complete/)).toBeNull();
  expect(column("backlog").getByText("Drop tasks here or type above")).toBeTruthy();
  expect(view.queryByText("Lost")).toBeNull();
  expect(view.getAllByText("All Clear")).toHaveLength(3);
});

describe("adding a task", () => {
  it("sends the trimmed title and shows the card last; blanks send nothing", async () => {
    const { calls, column, view } = await showBoard(async (command, args) =>
      command === "create_task" ? task(9, (args as { request: { title: string } }).request.title, "today") : [task(1, "First", "today")],
    );
    const field = view.container.querySelector<HTMLInputElement>("input[data-column=today]")!;
    fireEvent.change(field, { target: { value: "   " } });
    fireEvent.keyDown(field, { key: "Enter" });
    fireEvent.change(field, { target: { value: "  Buy milk " } });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(column("today").getByText("Buy milk")).toBeTruthy());
    expect(calls.slice(1)).toEqual([
      {
        command: "create_task",
        args: { token: "tok", userId: "user_abc123", request: { title: "Buy milk", status: "today", duration_minutes: 20 } },
      },
    ]);
    expect(column("today").getByText("2.")).toBeTruthy();
    expect(field.value).toBe("");
  });

  it("keeps the typed text when the call fails, says so, and clears the failure on the next add", async () => {
    let refuse = true;
    const { view } = await showBoard(async (command, args) => {
      if (command !== "create_task") return [];
      if (refuse) return Promise.reject("Invalid token");
      return task(9, (args as { request: { title: string } }).request.title, "backlog");
    });
    const field = view.container.querySelector<HTMLInputElement>("input[data-column=backlog]")!;
    fireEvent.change(field, { target: { value: " Buy milk" } });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(errors).toEqual([["Failed to create task:", "Invalid token"]]));
    expect(field.value).toBe(" Buy milk");
    expect(view.getByRole("alert").textContent).toBe("Failed to create task");
    expect(view.getAllByText("Drop tasks here or type above")).toHaveLength(4);

    refuse = false;
    fireEvent.keyDown(field, { key: "Enter" });
    expect(view.queryByRole("alert")).toBeNull();
    await waitFor(() => expect(view.getByText("Buy milk")).toBeTruthy());
  });

  // Each step is one event on the Today field or one answer of the native side, in order.
  type Step = ["type", string] | ["enter"] | ["answer", number] | ["refuse", number];
  it.each<[string, Step[], { sent: string[]; cards: string[]; field: string; failure?: string }]>([
    [
      "the next title typed and sent before the first is answered",
      [["type", "Update dependencies"], ["enter"], ["type", "Book flights"], ["enter"], ["answer", 0], ["answer", 1]],
      { sent: ["Update dependencies", "Book flights"], cards: ["Update dependencies", "Book flights"], field: "" },
    ],
    [
      "answers arriving before the next title",
      [["type", "Update dependencies"], ["enter"], ["answer", 0], ["type", "Book flights"], ["enter"], ["answer", 1]],
      { sent: ["Update dependencies", "Book flights"], cards: ["Update dependencies", "Book flights"], field: "" },
    ],
    ["Enter twice quickly", [["type", "Buy milk"], ["enter"], ["enter"], ["answer", 0]], { sent: ["Buy milk"], cards: ["Buy milk"], field: "" }],
    [
      "a refusal while the next title is being typed",
      [["type", "Buy milk"], ["enter"], ["type", "Call Ann"], ["refuse", 0]],
      { sent: ["Buy milk"], cards: [], field: "Call Ann", failure: "Failed to create task" },
    ],
    [
      "the first refused after the second was sent",
      [["type", "Buy milk"], ["enter"], ["type", "Call Ann"], ["enter"], ["refuse", 0], ["answer", 1]],
      { sent: ["Buy milk", "Call Ann"], cards: ["Call Ann"], field: "Buy milk", failure: "Failed to create task" },
    ],
  ])("each Enter sends the text shown then, once: %s", async (_name, steps, expected) => {
    const pending: { title: string; answer: (value: unknown) => void; refuse: (error: unknown) => void }[] = [];
    const { calls, column, view } = await showBoard((command, args) => {
      if (command !== "create_task") return Promise.resolve([]);
      const title = (args as { request: { title: string } }).request.title;
      return new Promise((answer, refuse) => pending.push({ title, answer, refuse }));
    });
    const field = view.container.querySelector<HTMLInputElement>("input[data-column=today]")!;
    for (const [step, value] of steps) {
      if (step === "type") fireEvent.change(field, { target: { value: field.value + value } });
      else if (step === "enter") {
        fireEvent.keyDown(field, { key: "Enter" });
        expect(field.value).toBe("");
      } else {
        const call = pending[value];
        const refusals = errors.length;
        if (step === "answer") {
          call.answer(task(100 + value, call.title, "today"));
          await waitFor(() => expect(column("today").getByText(call.title)).toBeTruthy());
        } else {
          call.refuse("Failed: connection lost");
          await waitFor(() => expect(errors).toHaveLength(refusals + 1));
        }
      }
    }
    expect(calls.slice(1).map((call) => (call.args as { request: { title: string } }).request.title)).toEqual(expected.sent);
    const titles = [...view.container.querySelectorAll("section#today [data-slot=task-title]")].map((title) => title.textContent);
    expect(titles).toEqual(expected.cards);
    expect(field.value).toBe(expected.field);
    expect(view.queryByRole("alert")?.textContent).toBe(expected.failure);
  });
});

it.each([
  ["toggle_task_completion", "Mark as done", "Failed to toggle task completion:"],
  ["clear_column_tasks", "All Clear", "Failed to clear tasks:"],
])("a failed %s leaves the card as it was", async (failing, control, line) => {
  const { column } = await showBoard(async (command) =>
    command === failing ? Promise.reject("Failed: connection lost") : [task(1, "Plan", "backlog")],
  );
  fireEvent.click(column("backlog").getByRole("button", { name: control }));
  await waitFor(() => expect(errors).toEqual([[line, "Failed: connection lost"]]));
  expect(column("backlog").getByText("Plan")).toBeTruthy();
  expect(column("backlog").getByRole("button", { name: "Mark as done" })).toBeTruthy();
});

it("a failed load says so and shows no columns that would pass for empty ones", async () => {
  const { view } = await showBoard(() => Promise.reject("Failed to fetch tasks: gone"));
  expect(errors).toEqual([["Failed to load tasks:", "Failed to fetch tasks: gone"]]);
  expect(view.getByRole("alert").textContent).toBe("Failed to load tasks");
  expect(view.queryByText("Drop tasks here or type above")).toBeNull();
  expect(view.container.querySelector("input[data-column]")).toBeNull();
});
