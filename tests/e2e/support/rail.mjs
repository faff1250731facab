// The sidebar rail widens while the pointer is on it and pushes the content aside, so a click
// in the content lands where the page was only once the rail is narrow and still again.

const railWidth = `const rail = document.querySelector("[data-testid=sidebar-rail]");
  return rail && rail.getBoundingClientRect().width === arguments[0] &&
    !rail.getAnimations({ subtree: true }).length`;

export const waitForRail = (session, width) => session.waitFor(railWidth, 10000, width);

// Moves the pointer off the rail, to the window's top right corner, and waits for the narrow rail.
// An element click moves the pointer without the driver's pointer knowing it, and a move to where
// that pointer already is sends nothing, so the pointer goes through two points.
export async function leaveRail(session) {
  const width = await session.execute("return window.innerWidth");
  await session.moveTo({ x: width - 3, y: 3 });
  await session.moveTo({ x: width - 2, y: 2 });
  await waitForRail(session, 60);
}

// Opens the rail by resting the pointer inside its narrow width, and waits until it is wide.
export async function openRail(session) {
  await leaveRail(session);
  const y = await session.execute("return Math.round(window.innerHeight / 2)");
  await session.moveTo({ x: 30, y });
  await waitForRail(session, 300);
}
