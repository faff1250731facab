import { bridge, type EventMessage, invoke } from "./bridge";
import { operations } from "./operations";

export type UnlistenFn = () => Promise<void>;

// Subscribes the handler to the event in this window; the returned function unsubscribes.
export async function listen<T>(
  event: string,
  handler: (message: EventMessage<T>) => void,
): Promise<UnlistenFn> {
  const shell = bridge();
  const callbackId = shell.registerCallback((message) => handler(message as EventMessage<T>));
  let eventId: number;
  try {
    eventId = await invoke<number>(operations.eventListen, { event, handler: callbackId });
  } catch (error) {
    shell.unregisterCallback(callbackId);
    throw error;
  }
  let active = true;
  return async () => {
    if (!active) return;
    active = false;
    shell.unregisterCallback(callbackId);
    await invoke(operations.eventUnlisten, { event, eventId });
  };
}
