import { describeLife } from "./test-support/recording-life-table";

describeLife(0, 0, 2);
