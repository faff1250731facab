import { shellService, type WindowOptions } from "./services/shell.service";

export const recordingPopupLabel = "recording-popup";

export const recordingPopupOptions: WindowOptions = {
  url: "recording-popup.html",
  title: "Wexo.ai Recording Studio",
  width: 750,
  height: 85,
  x: 100,
  y: 50,
  minWidth: 700,
  minHeight: 80,
  maxWidth: 900,
  maxHeight: 100,
  center: false,
  resizable: false,
  decorations: false,
  alwaysOnTop: true,
  skipTaskbar: true,
  transparent: true,
  shadow: false,
  dragDrop: false,
};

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
