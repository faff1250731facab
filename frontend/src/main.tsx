import { mountApp } from "./App";
import { AppRoot } from "./app/AppRoot";
import { FailureBoundary } from "./app/FailureBoundary";
import { authService } from "./services/auth.service";

// Signing in again at the root starts the window afresh: the start-up check then finds no session.
mountApp(
  "root",
  <FailureBoundary className="h-screen" onReload={() => location.reload()} onSignInAgain={authService.logout}>
    <AppRoot />
  </FailureBoundary>,
);
