// @vitest-environment jsdom
import { cleanup, fireEvent, render } from "@testing-library/react";
import { afterEach, describe, expect, it, vi } from "vitest";
import { Button } from "./button";
import { Progress } from "./progress";

afterEach(cleanup);

describe("Button", () => {
  it("lets a caller's class of the same group replace its own and keeps the others", () => {
    const { getByRole } = render(<Button size="icon" className="h-10 w-10 rounded-full">+</Button>);
    const classes = getByRole("button").className.split(" ");
    expect(classes).toEqual(expect.arrayContaining(["h-10", "w-10", "rounded-full", "inline-flex"]));
    expect(classes).not.toContain("rounded-md");
    expect(getByRole("button").dataset.slot).toBe("button");
  });

  it("never fires its click handler while disabled", () => {
    const onClick = vi.fn();
    const { getByRole } = render(<Button disabled onClick={onClick}>Save</Button>);
    fireEvent.click(getByRole("button"));
    expect(onClick).not.toHaveBeenCalled();
  });
});

describe("Progress", () => {
  it.each([
    { value: undefined, shift: "translateX(-100%)" },
    { value: 0, shift: "translateX(-100%)" },
    { value: 40, shift: "translateX(-60%)" },
    { value: 100, shift: "translateX(-0%)" },
  ])("value $value shifts the indicator by $shift", ({ value, shift }) => {
    const { container } = render(<Progress value={value} />);
    const indicator = container.querySelector<HTMLElement>("[data-slot=progress-indicator]");
    expect(indicator?.style.transform).toBe(shift);
  });
});
