import { noteTitle } from "./names";

// One recording that the pop-up is turning into a note. Until it starts saving, FINISH may
// hand it to the main window instead, and the pop-up's pipeline then stops.
export interface PipelineTicket {
  readonly audioPath: string;
  readonly startedAt: Date;
  readonly title: string;
  saving: boolean;
  handedOver: boolean;
}

export function newPipelineTicket(audioPath: string, startedAt = new Date()): PipelineTicket {
  return { audioPath, startedAt, title: noteTitle(startedAt), saving: false, handedOver: false };
}
