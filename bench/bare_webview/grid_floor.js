// The least WebKit does to show the notes grid, the floor of bench/grid.mjs: the page with the
// program's grid markup and stylesheet, cards included, and no framework or timers, so that once
// shown it idles as a static document does. It times its own load from the navigation's start to
// the cards parsed, laid out and drawn (the second animation frame after), as the program's
// sign-in is timed; `__insertCards` times the same cards put into the ready page in one go.
(() => {
  const grid = document.querySelector("[data-note-card]").parentElement;
  const lastCard = () => void grid.lastElementChild.offsetTop;
  const drawn = () => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(() => done(performance.now()))));

  const parsed = performance.now();
  lastCard();
  const laidOut = performance.now();
  window.__loaded = drawn().then((at) => ({ built: parsed, laidOut, drawn: at }));

  window.__insertCards = async () => {
    const cards = grid.innerHTML;
    grid.replaceChildren();
    await drawn();
    const start = performance.now();
    grid.innerHTML = cards;
    const built = performance.now() - start;
    lastCard();
    const laidOutAfter = performance.now() - start;
    return { built, laidOut: laidOutAfter, drawn: (await drawn()) - start };
  };
})();
