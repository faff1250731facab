// @vitest-environment jsdom
import { afterEach, beforeEach, expect, it } from "vitest";
import { storage, storageKeys } from "./storage";
import { taskService } from "./task.service";
import { installFakeBridge, removeFakeBridge } from "./test-bridge";

beforeEach(() => storage.write(storageKeys.authToken, "tok"));
afterEach(() => {
  removeFakeBridge();
  localStorage.clear();
});

const request = { title: "Buy milk", status: "today", duration_minutes: 20 };
const updates = [{ id: 3, position: 0, status: "done" }];

it.each([
  ["getTasks", () => taskService.getTasks("user_1"), "get_tasks", { userId: "user_1" }],
  ["createTask", () => taskService.createTask("user_1", request), "create_task", { userId: "user_1", request }],
  ["updateTask", () => taskService.updateTask("user_1", { id: 3 }), "update_task", { userId: "user_1", request: { id: 3 } }],
  ["deleteTask", () => taskService.deleteTask(3, "user_1"), "delete_task", { taskId: 3, userId: "user_1" }],
  ["toggleTaskCompletion", () => taskService.toggleTaskCompletion(3, "user_1"), "toggle_task_completion", { taskId: 3, userId: "user_1" }],
  ["updateTaskPositions", () => taskService.updateTaskPositions("user_1", updates), "update_task_positions", { userId: "user_1", updates }],
  ["clearColumnTasks", () => taskService.clearColumnTasks("user_1", "done"), "clear_column_tasks", { userId: "user_1", status: "done" }],
])("%s calls %s with the stored token", async (_, call, command, args) => {
  const { calls } = installFakeBridge(async () => "answer");
  await expect(call()).resolves.toBe("answer");
  expect(calls).toEqual([{ command, args: { token: "tok", ...args } }]);
});

it("sends a null token when none is stored and rejects with the plain native text", async () => {
  localStorage.clear();
  const { calls } = installFakeBridge(() => Promise.reject("invalid args `token` for command `get_tasks`: invalid type: null, expected a string"));
  await expect(taskService.getTasks("user_1")).rejects.toBe(
    "invalid args `token` for command `get_tasks`: invalid type: null, expected a string",
  );
  expect(calls[0].args).toEqual({ token: null, userId: "user_1" });
});
