import { Star } from "lucide-react";
import { renderToStaticMarkup } from "react-dom/server";
import { describe, expect, it } from "vitest";
import { StarIcon } from "./StarIcon";

describe("StarIcon", () => {
  it.each([
    { className: "absolute top-3 right-3 size-4 fill-yellow-500 text-yellow-500" },
    { className: "size-4", style: { color: "#4B5563" } },
  ])("draws what lucide's Star draws with $className", (props) => {
    expect(renderToStaticMarkup(<StarIcon {...props} />)).toBe(renderToStaticMarkup(<Star {...props} />));
  });
});
