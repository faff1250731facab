import { useEffect, useState } from "react";
import { openRecordingPopup } from "../openRecordingPopup";
import { useMainWindowRecordings } from "../recording/use-main-window-recordings";
import { LoadingScreen } from "../screens/auth/LoadingScreen";
import { LoginPage } from "../screens/auth/LoginPage";
import { SignupPage } from "../screens/auth/SignupPage";
import { useSessionGate } from "../screens/auth/useSessionGate";
import { MainFrame, type FrameState } from "./MainFrame";
import { dockOptions, navigationEntries } from "./navigation";
import type { View } from "./views";

const initialFrame: FrameState = {
  view: "home",
  selectedNote: null,
  sidebarOpen: false,
  dialogOpen: false,
  refreshCounter: 0,
};

// The main window's root: the dark theme, the session gate, and the frame for a signed-in user.
// The frame's state lives here, so a logout and the next sign-in find it as it was; signing in
// again from a failed screen starts the frame afresh instead.
export function AppRoot() {
  useEffect(() => {
    document.documentElement.classList.add("dark");
  }, []);
  const gate = useSessionGate();
  // Recordings become notes whatever view is shown, once a user is signed in.
  useMainWindowRecordings(gate.screen === "frame");
  const [frame, setFrame] = useState(initialFrame);
  const change = (update: Partial<FrameState>) => setFrame((current) => ({ ...current, ...update }));
  const showView = (view: View) => change({ view });
  const bumpRefresh = (update: Partial<FrameState> = {}) =>
    setFrame((current) => ({ ...current, ...update, refreshCounter: current.refreshCounter + 1 }));

  const signedIn = () => {
    gate.signedIn();
    showView("home");
  };

  switch (gate.screen) {
    case "loading":
      return <LoadingScreen />;
    case "login":
      return <LoginPage onLoginSuccess={signedIn} onSwitchToSignup={() => gate.showAccountPage("signup")} />;
    case "signup":
      return <SignupPage onSignupSuccess={signedIn} onSwitchToLogin={() => gate.showAccountPage("login")} />;
    case "frame":
      return (
        <MainFrame
          state={frame}
          entries={navigationEntries(showView, () => {
            gate.logout();
            showView("home");
          })}
          dock={dockOptions(openRecordingPopup, () => change({ dialogOpen: true }))}
          setSidebarOpen={(sidebarOpen) => change({ sidebarOpen })}
          setDialogOpen={(dialogOpen) => change({ dialogOpen })}
          selectNote={(selectedNote) => change({ selectedNote })}
          leaveNote={() => bumpRefresh({ selectedNote: null })}
          noteCreated={() => bumpRefresh()}
          signInAgain={() => {
            gate.logout();
            setFrame(initialFrame);
          }}
        />
      );
  }
}
