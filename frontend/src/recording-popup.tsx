import { mountApp } from "./App";
import { RecordingPopup } from "./RecordingPopup";

mountApp("recording-popup-root", <RecordingPopup />);
