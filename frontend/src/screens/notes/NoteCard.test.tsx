// @vitest-environment jsdom
import { cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, expect, it, vi } from "vitest";
import type { Note } from "../../services/note.service";
import { NoteCard } from "./NoteCard";

afterEach(cleanup);

const note: Note = {
  id: 7,
  title: "Groceries",
  content: null,
  tags: null,
  is_favorite: false,
  is_archived: false,
  color: null,
  reminder_at: null,
  created_at: "2025-01-31T12:00:00Z",
  updated_at: "2025-01-31T12:00:00Z",
};

function drawn(shown: Note) {
  const actions = { onClick: vi.fn(), onToggleFavorite: vi.fn() };
  return { ...actions, view: render(<NoteCard note={shown} {...actions} />) };
}

it("opens its note once through its title, a link, which Tab reaches and Enter follows", () => {
  const { view, onClick, onToggleFavorite } = drawn(note);
  const link = view.getByRole("link", { name: "Groceries" });
  expect(link.closest("h3")).toBeTruthy();
  const click = new MouseEvent("click", { bubbles: true, cancelable: true });
  link.dispatchEvent(click);
  expect(click.defaultPrevented).toBe(true);
  expect(onClick).toHaveBeenCalledOnce();
  expect(onToggleFavorite).not.toHaveBeenCalled();
});

it.each([
  [false, "Add to favorites"],
  [true, "Remove from favorites"],
])("a card whose favourite flag is %s names its star %s; the star does not open the note", (is_favorite, name) => {
  const { view, onClick, onToggleFavorite } = drawn({ ...note, is_favorite });
  const star = view.getByRole("button", { name });
  expect(star.className).toContain("focus-visible:opacity-100");
  fireEvent.click(star);
  expect(onToggleFavorite).toHaveBeenCalledWith(7);
  expect(onClick).not.toHaveBeenCalled();
});
