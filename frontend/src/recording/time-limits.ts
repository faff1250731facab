// Every time limit of a recording's road from RECORD to its note, in one place, with the native
// side's own limits that they are set against. `timeLimitRules` says what each must keep against
// the others; its test holds them.

const second = 1000;

// The native side's limits, as it keeps them.
export const nativeLimits = {
  // A database command waits this long for a free connection, counted from its arrival.
  databaseWaitMs: 30 * second,
  // A note's insert commits within this of the call's arrival, or never.
  commitLimitMs: 35 * second,
  // A start holds the recorder through its set-up for at most this long.
  recorderSetupMs: 6 * second,
  // A stop holds the recorder for at most this long (a pause, then 20 polls of 100 ms).
  recorderStopMs: 2100,
} as const;

// The longest the two windows' copies of the shared storage are taken to need to meet.
export const storageMeetMs = 1 * second;

// A recording stored as in progress that no pop-up page shows, or that the recorder does not
// record, for this long is stopped (only that file) and handed over by the main window.
export const unseenLimitMs = 3 * second;

// A failed step counts as the recording's only once the page has lived on this long after it:
// a page being left fails its requests before it says it is going.
export const failureGraceMs = 3 * second;

// The pop-up's hold on a recording it processes, refreshed when less than `leaseRefreshBelowMs`
// is left; it acts only while more than `leaseMarginMs` is left, and the main window takes the
// recording over only once it has seen the lease lapsed for that margin.
export const leaseMs = 30 * second;
export const leaseRefreshBelowMs = 20 * second;
export const leaseMarginMs = 5 * second;

// A handed-over recording not marked stopped by then is stopped by the main window.
export const stopLimitMs = 15 * second;

// A step that waits on the native side or the agent service, apart from the transcription.
export const stepLimitMs = 40 * second;

// The transcription's own limit.
export const transcriptionLimitMs = 5 * 60 * second;

// A note whose save was sent and not answered (or answered a failure) is looked for at once and
// then every `savingLookMs`; only when none has shown for `savingSettleMs` since the save was
// sent is another saved.
export const savingSettleMs = 60 * second;
export const savingLookMs = 5 * second;

// A recording whose step timed out or found the database away is tried again after this.
export const retryMs = 5 * second;

// A placeholder in the notes grid whose recording has not arrived by then is dropped.
export const placeholderWaitMs = 60 * second;

// A settled recording's mark is kept this long, so that a late copy of its hand-over is cleared
// rather than taken again.
export const settledKeepMs = 60 * 60 * second;

// Each rule that a limit keeps against the others, and why.
export const timeLimitRules: [string, boolean][] = [
  [
    "a save commits before the page may save again: the native commit limit, with the connection wait inside it, ends well before the page's settle time",
    nativeLimits.databaseWaitMs < nativeLimits.commitLimitMs &&
      nativeLimits.commitLimitMs + savingLookMs < savingSettleMs,
  ],
  [
    "a save the page stops waiting for has ended on the native side: the commit limit is shorter than the step limit",
    nativeLimits.commitLimitMs < stepLimitMs,
  ],
  [
    "a save is given up before it settles, and looked for at least once in between",
    stepLimitMs + savingLookMs <= savingSettleMs,
  ],
  [
    "a step's limit outlasts the recorder held by a start's set-up and a stop",
    nativeLimits.recorderSetupMs + nativeLimits.recorderStopMs < stepLimitMs,
  ],
  [
    "the main window stops a handed-over recording only after the pop-up's own stop, behind a start's set-up, had time to answer",
    nativeLimits.recorderSetupMs + nativeLimits.recorderStopMs < stopLimitMs,
  ],
  [
    "the pop-up refreshes its lease before it stops acting on it, and acts while the main window still waits",
    leaseMarginMs < leaseRefreshBelowMs && leaseRefreshBelowMs < leaseMs,
  ],
  [
    "the lease's margin and the unseen watch outlast the storage copies' meeting",
    storageMeetMs < leaseMarginMs && storageMeetMs < unseenLimitMs,
  ],
  ["the transcription may take longer than any other step", stepLimitMs < transcriptionLimitMs],
  [
    "a placeholder waits for its recording as long as a save may take to settle",
    savingSettleMs <= placeholderWaitMs,
  ],
  ["a settled mark outlives every wait of a recording's road", transcriptionLimitMs + savingSettleMs < settledKeepMs],
];
