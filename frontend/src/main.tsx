import { mountApp } from "./App";
import { AppRoot } from "./app/AppRoot";

mountApp("root", <AppRoot />);
