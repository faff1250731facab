import { describeLife } from "./recording-life-table";

describeLife(700, 0, 2);
