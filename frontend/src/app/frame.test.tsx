// @vitest-environment jsdom
import { cleanup, fireEvent, render, renderHook, waitFor } from "@testing-library/react";
import { renderToStaticMarkup } from "react-dom/server";
import { afterEach, describe, expect, it, vi } from "vitest";
import { FloatingDock } from "./FloatingDock";
import { Sidebar, SidebarFrame } from "./sidebar/Sidebar";
import { useSidebar } from "./sidebar/SidebarContext";
import { SidebarLink } from "./sidebar/SidebarLink";

afterEach(cleanup);

describe("FloatingDock", () => {
  it("has a round 10 by 10 button whose options stay after use until it is pressed again", async () => {
    const action = vi.fn();
    const view = render(<FloatingDock options={[{ label: "Create Note", icon: null, action }]} />);
    const main = view.getByRole("button", { name: "Quick actions" });
    expect(main.className.split(" ")).toEqual(expect.arrayContaining(["size-10", "rounded-full"]));
    expect(main.className).not.toMatch(/\bsize-9\b/);
    expect(view.queryByText("Create Note")).toBeNull();

    fireEvent.click(main);
    fireEvent.click(view.getByText("Create Note"));
    expect(action).toHaveBeenCalledOnce();
    expect(view.getByText("Create Note")).toBeTruthy();
    expect(main.getAttribute("aria-expanded")).toBe("true");

    fireEvent.click(main);
    expect(main.getAttribute("aria-expanded")).toBe("false");
  });
});

describe("useSidebar", () => {
  it("fails outside a provider", () => {
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => renderHook(() => useSidebar())).toThrow("useSidebar must be used within a SidebarProvider");
    vi.restoreAllMocks();
  });
});

describe("SidebarFrame", () => {
  const frame = () =>
    render(
      <Sidebar>
        <SidebarFrame>
          <SidebarLink link={{ label: "Settings", href: "#", icon: null }} />
        </SidebarFrame>
      </Sidebar>,
    );

  it("opens and closes the narrow overlay from named buttons", async () => {
    const view = frame();
    const menu = view.getByRole("button", { name: "Open menu" });
    expect(menu.getAttribute("aria-expanded")).toBe("false");
    fireEvent.click(menu);
    expect(menu.getAttribute("aria-expanded")).toBe("true");
    expect(view.getByTestId("sidebar-overlay")).toBeTruthy();
    fireEvent.click(view.getByRole("button", { name: "Close menu" }));
    await waitFor(() => expect(view.queryByTestId("sidebar-overlay")).toBeNull());
  });

  it("names each entry by its label while the closed rail hides it", () => {
    const view = frame();
    const rail = view.getByTestId("sidebar-rail");
    expect(rail.querySelector("a")?.getAttribute("aria-label")).toBe("Settings");
  });

  // A width or a hidden label set only once mounted lays out the screen beside the rail again,
  // which for a large grid of notes costs seconds and shows the wide rail for as long.
  it("draws the closed rail at its resting width, labels hidden, from its first markup", () => {
    const page = document.createElement("div");
    page.innerHTML = renderToStaticMarkup(
      <Sidebar open={false} setOpen={() => {}}>
        <SidebarFrame>
          <SidebarLink link={{ label: "Settings", href: "#", icon: null }} />
        </SidebarFrame>
      </Sidebar>,
    );
    const rail = page.querySelector<HTMLElement>("[data-testid=sidebar-rail]");
    expect(rail?.style.width).toBe("60px");
    expect(rail?.querySelector("span")?.style.display).toBe("none");
  });
});
