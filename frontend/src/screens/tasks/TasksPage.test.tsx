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

  it("keeps the typed text when the call fails", async () => {
    const { view } = await showBoard(async (command) => (command === "create_task" ? Promise.reject("Invalid token") : []));
    const field = view.container.querySelector<HTMLInputElement>("input[data-column=backlog]")!;
    fireEvent.change(field, { target: { value: "Buy milk" } });
    fireEvent.keyDown(field, { key: "Enter" });
    await waitFor(() => expect(errors).toEqual([["Failed to create task:", "Invalid token"]]));
    expect(field.value).toBe("Buy milk");
    expect(view.getAllByText("Drop tasks here or type above")).toHaveLength(4);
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

it("a failed load leaves the columns empty", async () => {
  const { view } = await showBoard(() => Promise.reject("Failed to fetch tasks: gone"));
  expect(errors).toEqual([["Failed to load tasks:", "Failed to fetch tasks: gone"]]);
  expect(view.getAllByText("Drop tasks here or type above")).toHaveLength(4);
});
