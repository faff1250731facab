// @vitest-environment jsdom
import { cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, beforeEach, expect, it, vi } from "vitest";
import { FailureBoundary } from "./FailureBoundary";

let failing = true;
function Screen({ name }: { name: string }) {
  if (failing) throw new Error("cannot draw");
  return <p>{name} drawn</p>;
}

beforeEach(() => {
  failing = true;
  vi.spyOn(console, "error").mockImplementation(() => {});
});
afterEach(() => {
  cleanup();
  vi.restoreAllMocks();
});

const drawn = (name = "home") => (
  <FailureBoundary resetKeys={[name]} onSignInAgain={signInAgain}>
    <Screen name={name} />
  </FailureBoundary>
);
const signInAgain = vi.fn();

it("shows the failure screen in place of a screen that throws, and Reload draws it anew", () => {
  const view = render(drawn());
  expect(view.getByRole("alert").textContent).toContain("Something went wrong");
  fireEvent.click(view.getByRole("button", { name: "Reload" }));
  expect(view.getByRole("alert")).toBeTruthy();

  failing = false;
  fireEvent.click(view.getByRole("button", { name: "Reload" }));
  expect(view.getByText("home drawn")).toBeTruthy();
  expect(view.queryByRole("alert")).toBeNull();
});

it("signs in again through its caller and then draws anew", () => {
  const view = render(drawn());
  signInAgain.mockImplementation(() => (failing = false));
  fireEvent.click(view.getByRole("button", { name: "Sign in again" }));
  expect(signInAgain).toHaveBeenCalledOnce();
  expect(view.getByText("home drawn")).toBeTruthy();
});

it("draws anew when another view is chosen", () => {
  const view = render(drawn("home"));
  failing = false;
  view.rerender(drawn("settings"));
  expect(view.getByText("settings drawn")).toBeTruthy();
});

it("uses its caller's Reload when given one", () => {
  const reload = vi.fn();
  const view = render(
    <FailureBoundary onReload={reload} onSignInAgain={signInAgain}>
      <Screen name="root" />
    </FailureBoundary>,
  );
  fireEvent.click(view.getByRole("button", { name: "Reload" }));
  expect(reload).toHaveBeenCalledOnce();
});
