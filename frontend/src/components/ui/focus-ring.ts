// The kit's keyboard focus mark: a 3 px ring in the ring colour at half strength. Important,
// since the page's plain button rules set the shadow that draws it.
export const focusRing = "outline-none focus-visible:ring-[3px]! focus-visible:ring-ring/50";
