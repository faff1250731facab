import { authService } from "./auth.service";
import { invoke, type MessageResponse } from "./bridge";

// A task as the native side answers it.
export interface TaskResponse {
  id: number;
  title: string;
  description: string | null;
  status: string;
  priority: string | null;
  duration_minutes: number | null;
  tags: string[] | null;
  due_date: string | null;
  completed_at: string | null;
  position: number;
  created_at: string;
  updated_at: string;
}

export interface CreateTaskRequest {
  title: string;
  description?: string;
  status: string;
  priority?: string;
  duration_minutes?: number;
  tags?: string[];
  due_date?: string;
}

export interface UpdateTaskRequest {
  id: number;
  title?: string;
  description?: string;
  status?: string;
  priority?: string;
  duration_minutes?: number;
  tags?: string[];
  due_date?: string;
  position?: number;
}

export interface TaskPositionUpdate {
  id: number;
  position: number;
  status: string;
}

const token = () => authService.getToken();

// Client of the tasks commands. A failed call rejects with the command's plain error text.
export const taskService = {
  getTasks: (userId: string) => invoke<TaskResponse[]>("get_tasks", { token: token(), userId }),
  createTask: (userId: string, request: CreateTaskRequest) =>
    invoke<TaskResponse>("create_task", { token: token(), userId, request }),
  updateTask: (userId: string, request: UpdateTaskRequest) =>
    invoke<TaskResponse>("update_task", { token: token(), userId, request }),
  deleteTask: (taskId: number, userId: string) =>
    invoke<MessageResponse>("delete_task", { token: token(), taskId, userId }),
  toggleTaskCompletion: (taskId: number, userId: string) =>
    invoke<TaskResponse>("toggle_task_completion", { token: token(), taskId, userId }),
  updateTaskPositions: (userId: string, updates: TaskPositionUpdate[]) =>
    invoke<MessageResponse>("update_task_positions", { token: token(), userId, updates }),
  clearColumnTasks: (userId: string, status: string) =>
    invoke<MessageResponse>("clear_column_tasks", { token: token(), userId, status }),
};
