import { describeLife } from "./test-support/recording-life-table";

describeLife(700, 0, 2);
