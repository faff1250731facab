import { useEffect, useState } from "react";
import { currentWindowLabel, invoke } from "../services/bridge";

// Shows the native side's answer to `greet`, proving the bridge works in this window.
export function GreetingCheck() {
  const [answer, setAnswer] = useState<string>("Calling the native side…");
  const [failed, setFailed] = useState(false);

  useEffect(() => {
    let label = "page";
    try {
      label = currentWindowLabel();
    } catch {
      // Without the bridge the call below fails and says so.
    }
    invoke<string>("greet", { name: label })
      .then(setAnswer)
      .catch((error: string) => {
        setFailed(true);
        setAnswer(error);
      });
  }, []);

  return (
    <p data-testid="greeting" className={failed ? "text-destructive" : "text-foreground"}>
      {answer}
    </p>
  );
}
