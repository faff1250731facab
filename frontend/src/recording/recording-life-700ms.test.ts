import { describeLife } from "./recording-life-table";

describeLife(700);
