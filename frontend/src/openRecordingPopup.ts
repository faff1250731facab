import popupWindow from "./recording-popup-window.json";
import { shellService, type WindowOptions } from "./services/shell.service";

const recordingPopupLabel = popupWindow.label;
const recordingPopupOptions: WindowOptions = popupWindow.options;

// Asks the shell for the pop-up window and only logs the outcome; a second pop-up is refused
// by the shell while one exists.
export function openRecordingPopup(): void {
  console.log("Opening recording popup window...");
  console.log("Shell window creation is available:", typeof shellService.createWindow);
  try {
    const created = shellService.createWindow(recordingPopupLabel, recordingPopupOptions);
    console.log("Recording popup window:", created);
    created
      .then(() => console.log("Recording popup window created"))
      .catch((error) => console.error("Error creating recording popup window:", error));
  } catch (error) {
    console.error("Failed to create recording popup window:", error);
  }
}
