import { useEffect, useState } from "react";
import { authService } from "../../services/auth.service";
import {
  checkStoredSession,
  gateScreen,
  initialGate,
  startCollectionAfterSignIn,
  type AccountPage,
  type SessionDeps,
} from "./session";

const sessionDeps: SessionDeps = {
  getToken: authService.getToken,
  getCurrentUser: authService.getCurrentUser,
  getUser: authService.getUser,
  logout: authService.logout,
  // The agent client is loaded on first use.
  ensureCollection: (userId) =>
    import("../../services/agent.service").then(({ agentService }) => agentService.ensureCollection(userId)),
};

// The session gate: checks the stored session once at mount, then follows sign-in, sign-up
// and logout. Call it after the effect that sets the theme, so the check runs after it.
export function useSessionGate() {
  const [gate, setGate] = useState(initialGate);

  useEffect(() => {
    let live = true;
    checkStoredSession(sessionDeps).then((signedIn) => {
      if (live) setGate((current) => ({ ...current, checking: false, signedIn }));
    });
    return () => {
      live = false;
    };
  }, []);

  return {
    screen: gateScreen(gate),
    showAccountPage: (accountPage: AccountPage) => setGate((current) => ({ ...current, accountPage })),
    signedIn() {
      console.log("Login success, checking auth...");
      setGate((current) => ({ ...current, signedIn: true }));
      startCollectionAfterSignIn(sessionDeps);
    },
    logout() {
      authService.logout();
      setGate((current) => ({ ...current, signedIn: false }));
    },
  };
}
