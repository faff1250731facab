import { mountApp } from "./App";
import { AppRoot } from "./AppRoot";

mountApp("root", <AppRoot />);
