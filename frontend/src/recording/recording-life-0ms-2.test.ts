import { describeLife } from "./recording-life-table";

describeLife(0, 1, 2);
