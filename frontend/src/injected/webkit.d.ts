// The message channel WebKit gives the pages of the application's own origin.
interface Window {
  webkit?: { messageHandlers: { wexo?: { postMessage(message: string): Promise<string> } } };
}
