import { useEffect, useState } from "react";

const query = "(prefers-color-scheme: dark)";

// Whether the system's colour scheme is dark, followed live.
export function useSystemDark(): boolean {
  const [dark, setDark] = useState(() => matchMedia(query).matches);
  useEffect(() => {
    const media = matchMedia(query);
    const follow = () => setDark(media.matches);
    follow();
    media.addEventListener("change", follow);
    return () => media.removeEventListener("change", follow);
  }, []);
  return dark;
}
