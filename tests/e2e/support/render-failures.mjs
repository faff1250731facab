// Makes a part of the page fail while it draws, as a fault in it would.

// The note cards write their dates while drawing; until `mendCardDates` they cannot.
export const breakCardDates = (session) =>
  session.execute(`window.keptYear = Date.prototype.getFullYear;
    Date.prototype.getFullYear = () => { throw new Error("no date today"); };`);

export const mendCardDates = (session) => session.execute("Date.prototype.getFullYear = window.keptYear");

// The frame draws its sidebar entries anew with every change of view; until the page is loaded
// again it cannot.
export const breakFrameEntries = (session) =>
  session.execute(`const map = Array.prototype.map;
    Array.prototype.map = function (...args) {
      if (this[0]?.label === "Home") throw new Error("no entries today");
      return map.apply(this, args);
    };`);
