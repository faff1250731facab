import { describeLife } from "./recording-life-table";

describeLife(700, 1, 2);
