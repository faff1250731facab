/// <reference types="vitest/config" />
import tailwindcss from "@tailwindcss/vite";
import react from "@vitejs/plugin-react";
import { resolve } from "node:path";
import { defineConfig } from "vite";

// Both pages are served from the root of the program's own origin, and name their files by
// absolute paths.
export default defineConfig({
  base: "/",
  plugins: [react(), tailwindcss()],
  build: {
    outDir: "dist",
    emptyOutDir: true,
    // WebKitGTK supports module preloads natively.
    modulePreload: { polyfill: false },
    rollupOptions: {
      input: {
        main: resolve(import.meta.dirname, "index.html"),
        "recording-popup": resolve(import.meta.dirname, "recording-popup.html"),
      },
      output: {
        // One shared chunk for the rendering library, the bridge and what both pages mount; the
        // clients of accounts, notes, the agent service and recording are files of their own.
        codeSplitting: {
          groups: [
            {
              debugName: "clients",
              name: (id: string) => /(\w+\.service)\.ts$/.exec(id)![1],
              test: /[\\/]services[\\/](auth|note|agent|recording)\.service\.ts$/,
              priority: 2,
              // The clients' own imports stay in the shared chunk.
              includeDependenciesRecursively: false,
            },
            {
              // Ranked above the clients, so the shared modules they use stay here rather than
              // pulling a client into every page's start.
              priority: 3,
              name: "App",
              test: /node_modules|[\\/]src[\\/](App\.tsx|components|services[\\/](?!(auth|note|agent|recording|task|mcp)\.service\.ts$)|styles|recording[\\/](names|stopwatch|records|lifecycle|pipeline|pipeline-lines|pipeline-steps|ports|settled)\.ts)/,
            },
          ],
        },
      },
    },
  },
  test: {
    environment: "node",
    include: ["src/**/*.test.ts", "src/**/*.test.tsx"],
  },
});
