import { describeLife } from "./recording-life-table";

describeLife(0, 0, 2);
