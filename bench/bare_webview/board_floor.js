// The least a page can do for a drag on the board's markup, the floor of bench/board.mjs: a
// pointer drag past 8 px shows a copy of the card that follows the pointer and, on release,
// moves the card before the card under the pointer (after it when it is its column's last); a
// card picked up with Space moves to the next column with the right arrow and is put down with
// Space. No framework, no drop animation.
(() => {
  let dragged = null;
  let copy = null;
  let start = null;

  const showCopy = (card) => {
    const box = card.getBoundingClientRect();
    copy = document.createElement("div");
    copy.dataset.slot = "floating-task-card";
    copy.className = "rounded-lg border bg-muted/50 p-3 shadow-xl rotate-3 opacity-90";
    copy.textContent = card.querySelector("[data-slot=task-title]").textContent;
    Object.assign(copy.style, {
      position: "fixed", left: `${box.left}px`, top: `${box.top}px`, width: `${box.width}px`, pointerEvents: "none", zIndex: 999,
    });
    document.body.append(copy);
  };

  const dropOn = (target) => {
    const zone = target?.closest("[data-drop-zone]");
    const onCard = target?.closest("[data-task-id]");
    if (onCard && onCard !== dragged) {
      if (onCard.nextElementSibling?.matches("[data-task-id]")) onCard.before(dragged);
      else onCard.after(dragged);
    } else if (zone && !onCard) zone.append(dragged);
  };

  const end = () => {
    copy?.remove();
    dragged = copy = start = null;
  };

  addEventListener("pointerdown", (event) => {
    const card = event.target.closest("[data-task-id]");
    if (card && event.button === 0) [dragged, start] = [card, { x: event.clientX, y: event.clientY }];
  });
  addEventListener("pointermove", (event) => {
    if (!dragged || !start) return;
    const [dx, dy] = [event.clientX - start.x, event.clientY - start.y];
    if (!copy && Math.hypot(dx, dy) >= 8) showCopy(dragged);
    if (copy) copy.style.transform = `translate(${dx}px, ${dy}px)`;
  });
  addEventListener("pointerup", (event) => {
    if (!dragged || !start) return;
    if (copy) dropOn(document.elementFromPoint(event.clientX, event.clientY));
    end();
  });

  const zones = () => [...document.querySelectorAll("[data-drop-zone]")];
  addEventListener("keydown", (event) => {
    const card = event.target.closest?.("[data-task-id]");
    if (event.key === " " && card) {
      event.preventDefault();
      if (dragged) end();
      else {
        dragged = card;
        showCopy(card);
      }
    } else if (dragged && !start && event.key === "ArrowRight") {
      event.preventDefault();
      const all = zones();
      const next = all[all.indexOf(dragged.closest("[data-drop-zone]")) + 1];
      next?.prepend(dragged);
      dragged.focus();
    }
  });
})();
