import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import { RecordingPopup } from "./RecordingPopup";
import { installLinkOpener } from "./services/link-opener";
import "./styles/theme.css";

installLinkOpener();
createRoot(document.getElementById("recording-popup-root")!).render(
  <StrictMode>
    <RecordingPopup />
  </StrictMode>,
);
