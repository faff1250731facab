// Class sets of the bar, light and dark. The page's unlayered button rules (background,
// padding, radius, border, shadow, font size, transition) beat layered utilities, so the
// controls mark theirs important.

export type Scheme = "light" | "dark";

export const barPage = "w-full h-full flex items-center justify-center bg-transparent";

export const bar: Record<Scheme, string> = {
  light:
    "flex items-center justify-between px-8 py-4 rounded-full backdrop-blur-md border shadow-xl transition-all duration-300 ease-in-out w-[720px] h-15 mx-4 cursor-move bg-white/90 border-gray-200 text-gray-900",
  dark: "flex items-center justify-between px-8 py-4 rounded-full backdrop-blur-md border shadow-xl transition-all duration-300 ease-in-out w-[720px] h-15 mx-4 cursor-move bg-black/80 border-gray-700 text-white",
};

export const leftGroup = "flex items-center space-x-2 ml-2";
export const rightGroup = "flex items-center space-x-2 mr-2";

const control =
  "relative z-[9999] pointer-events-auto cursor-pointer border-0! shadow-none! transition-all! duration-200 hover:scale-105 active:scale-95";

const textButton = `${control} px-1.5! py-1! rounded-[4px]! bg-transparent! font-medium text-xs!`;

export const recordButton = {
  idle: { light: `${textButton} ml-1 text-green-600! hover:text-green-500!`, dark: `${textButton} ml-1 text-green-400! hover:text-green-300!` },
  busy: { light: `${textButton} ml-1 text-gray-500! cursor-not-allowed!`, dark: `${textButton} ml-1 text-gray-400! cursor-not-allowed!` },
};

export const finishButton: Record<Scheme, string> = {
  light: `${textButton} mr-1 text-red-600! hover:text-red-500!`,
  dark: `${textButton} mr-1 text-red-400! hover:text-red-300!`,
};

const iconButton = `${control} p-1.5! rounded-full! leading-none`;

const iconButtons = {
  pause: { light: "bg-yellow-500! hover:bg-yellow-600! text-white!", dark: "bg-yellow-600! hover:bg-yellow-700! text-white!" },
  resume: { light: "bg-green-500! hover:bg-green-600! text-white!", dark: "bg-green-600! hover:bg-green-700! text-white!" },
  stop: { light: "bg-red-500! hover:bg-red-600! text-white!", dark: "bg-red-600! hover:bg-red-700! text-white!" },
  plain: { light: "bg-gray-200! hover:bg-gray-300! text-gray-700!", dark: "bg-gray-700! hover:bg-gray-600! text-white!" },
  ai: { light: "bg-purple-200! hover:bg-purple-300! text-purple-700!", dark: "bg-purple-700! hover:bg-purple-600! text-white!" },
} satisfies Record<string, Record<Scheme, string>>;

export const iconButtonClass = (kind: keyof typeof iconButtons, scheme: Scheme) =>
  `${iconButton} ${iconButtons[kind][scheme]}`;

export const icon = "w-3 h-3";

export const clock: Record<Scheme, string> = {
  light: "px-6 py-2 rounded-full font-mono text-lg font-semibold transition-all duration-300 bg-gray-100 text-gray-900",
  dark: "px-6 py-2 rounded-full font-mono text-lg font-semibold transition-all duration-300 bg-gray-800/80 text-green-400",
};

// The drag area of the frameless window, and the controls kept out of it.
export const dragArea = { WebkitAppRegion: "drag" } as React.CSSProperties;
export const noDrag = { WebkitAppRegion: "no-drag" } as React.CSSProperties;
