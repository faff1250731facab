import { useEffect } from "react";
import { GreetingCheck } from "./components/GreetingCheck";
import { openRecordingPopup } from "./openRecordingPopup";

export function AppRoot() {
  useEffect(() => {
    document.documentElement.classList.add("dark");
  }, []);

  return (
    <main className="min-h-screen bg-background text-foreground flex flex-col items-center justify-center gap-4">
      <img src="./logo-wexo.png" alt="Wexo.ai" className="w-24 h-24" />
      <h1 className="text-2xl font-semibold">Wexo.ai</h1>
      <GreetingCheck />
      <button type="button" onClick={openRecordingPopup}>
        Open pop-up view
      </button>
    </main>
  );
}
