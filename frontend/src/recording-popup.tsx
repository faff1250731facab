import { mountApp } from "./App";
import { RecordingPopup } from "./screens/recording-popup/RecordingPopup";

mountApp("recording-popup-root", <RecordingPopup />);
