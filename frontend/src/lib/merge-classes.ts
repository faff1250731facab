import { clsx, type ClassValue } from "clsx";
import { twMerge } from "tailwind-merge";

// Joins class values in order; a later utility class overrides an earlier one of its group.
export function mergeClasses(...values: ClassValue[]): string {
  return twMerge(clsx(values));
}
