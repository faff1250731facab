import { GreetingCheck } from "./components/GreetingCheck";

export function RecordingPopup() {
  return (
    <div className="w-full h-full flex items-center justify-center">
      <div className="flex items-center px-8 py-4 rounded-full bg-black/80 border border-gray-700 text-white text-xs">
        <GreetingCheck />
      </div>
    </div>
  );
}
