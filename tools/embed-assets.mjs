#!/usr/bin/env node
// Turns the pages' build into a C++ source with the embedded asset table: every file as one
// Brotli stream, the script hashes and the default window icon as raw RGBA pixels; and the
// scripts the shell injects into pages as texts, "name.js" as `injected::kName`.
// Node runs the pages' build anyway, and its zlib and crypto modules bring Brotli and SHA-256,
// so the generator needs nothing beyond what the build already requires.
//
// Usage: embed-assets.mjs <dist folder> <icon PNG> <injected scripts folder> <output .cpp>

import { createHash } from "node:crypto";
import { mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { basename, dirname, join, relative, sep } from "node:path";
import { brotliCompressSync, constants, inflateSync } from "node:zlib";

const [distDir, iconPath, injectedDir, outputPath] = process.argv.slice(2);
if (!distDir || !iconPath || !injectedDir || !outputPath) {
  console.error("usage: embed-assets.mjs <dist folder> <icon PNG> <injected scripts folder> <output .cpp>");
  process.exit(2);
}

function filesUnder(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((entry) => {
    const path = join(dir, entry.name);
    return entry.isDirectory() ? filesUnder(path) : [path];
  });
}

const isText = (path) => /\.(html|js|mjs|css|svg|json|txt)$/i.test(path);

function compress(bytes, path) {
  return brotliCompressSync(bytes, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
      [constants.BROTLI_PARAM_MODE]: isText(path)
        ? constants.BROTLI_MODE_TEXT
        : constants.BROTLI_MODE_GENERIC,
      [constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  });
}

// Decodes an 8-bit RGBA, non-interlaced PNG, the form the icon set is written in.
function decodeRgbaPng(file) {
  const signature = Buffer.from([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);
  if (!file.subarray(0, 8).equals(signature)) throw new Error(`${iconPath}: not a PNG file`);
  let width = 0;
  let height = 0;
  const data = [];
  for (let at = 8; at < file.length; ) {
    const length = file.readUInt32BE(at);
    const type = file.toString("latin1", at + 4, at + 8);
    const body = file.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      const [depth, colour, , , interlace] = body.subarray(8, 13);
      if (depth !== 8 || colour !== 6 || interlace !== 0) {
        throw new Error(`${iconPath}: the icon must be an 8-bit RGBA PNG without interlacing`);
      }
    } else if (type === "IDAT") {
      data.push(body);
    }
    at += 12 + length;
  }
  const raw = inflateSync(Buffer.concat(data));
  const stride = width * 4;
  const pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; y++) {
    const filter = raw[y * (stride + 1)];
    const line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; x++) {
      const left = x >= 4 ? pixels[y * stride + x - 4] : 0;
      const up = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const upLeft = x >= 4 && y > 0 ? pixels[(y - 1) * stride + x - 4] : 0;
      let predictor = 0;
      if (filter === 1) predictor = left;
      else if (filter === 2) predictor = up;
      else if (filter === 3) predictor = (left + up) >> 1;
      else if (filter === 4) {
        const p = left + up - upLeft;
        const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
        predictor = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      } else if (filter !== 0) throw new Error(`${iconPath}: unknown PNG filter ${filter}`);
      pixels[y * stride + x] = (line[x] + predictor) & 0xff;
    }
  }
  return { width, height, pixels };
}

function byteArray(name, bytes) {
  const lines = [];
  for (let at = 0; at < bytes.length; at += 20) {
    lines.push("    " + Array.from(bytes.subarray(at, at + 20), (b) => `${b},`).join(""));
  }
  return `alignas(16) constexpr std::uint8_t ${name}[] = {\n${lines.join("\n")}\n};\n`;
}

const cString = (text) => JSON.stringify(text);

// The text as a raw string literal; the scripts are UTF-8 source like the C++ files.
function rawString(text, path) {
  const delimiter = "injected";
  if (text.includes(`)${delimiter}"`)) throw new Error(`${path}: holds the literal's end )${delimiter}"`);
  return `R"${delimiter}(${text})${delimiter}"`;
}

// "link-opener.js" -> "kLinkOpener"
const constantName = (file) =>
  "k" + basename(file, ".js").split(/[-_.]/).map((word) => word[0].toUpperCase() + word.slice(1)).join("");

const files = filesUnder(distDir)
  .map((path) => ({ path, urlPath: "/" + relative(distDir, path).split(sep).join("/") }))
  .sort((a, b) => (a.urlPath < b.urlPath ? -1 : a.urlPath > b.urlPath ? 1 : 0));
if (!files.some((file) => file.urlPath === "/index.html")) {
  throw new Error(`${distDir} holds no index.html; run the pages' build first`);
}

const arrays = [];
const entries = [];
const scripts = [];
files.forEach((file, index) => {
  const plain = readFileSync(file.path);
  const stored = compress(plain, file.path);
  arrays.push(byteArray(`kStored${index}`, stored));
  entries.push(`    {${cString(file.urlPath)}, ${plain.length}, kStored${index}},`);
  if (/\.m?js$/i.test(file.path)) {
    const digest = createHash("sha256").update(plain).digest("base64");
    scripts.push({ key: basename(file.path).toLowerCase(), hash: `sha256-${digest}` });
  }
});
scripts.sort((a, b) => (a.key < b.key ? -1 : a.key > b.key ? 1 : 0));

const injected = readdirSync(injectedDir)
  .filter((name) => name.endsWith(".js"))
  .sort()
  .map((name) => {
    const path = join(injectedDir, name);
    return `const std::string_view ${constantName(name)} = ${rawString(readFileSync(path, "utf8"), path)};\n`;
  });

const icon = decodeRgbaPng(readFileSync(iconPath));
const hashList = scripts.map((s) => `    ${cString(s.hash)},`).join("\n");

const source = `// Generated by tools/embed-assets.mjs from the pages' build; do not edit.
#include <cstdint>
#include <string_view>

#include "platform/shell/assets.h"
#include "platform/shell/injected_scripts.h"

namespace wexo::shell {
namespace {

${arrays.join("\n")}
constexpr EmbeddedAsset kAssets[] = {
${entries.join("\n")}
};

${
  scripts.length
    ? `constexpr std::string_view kScriptHashes[] = {\n${hashList}\n};\n`
    : "constexpr std::span<const std::string_view> kScriptHashes{};\n"
}
${byteArray("kIconRgba", icon.pixels)}
constexpr AssetTable kTable{kAssets, kScriptHashes, {${icon.width}, ${icon.height}, kIconRgba}};

}  // namespace

const AssetTable& embedded_assets() { return kTable; }

namespace injected {

${injected.join("\n")}
}  // namespace injected
}  // namespace wexo::shell
`;

mkdirSync(dirname(outputPath), { recursive: true });
writeFileSync(outputPath, source);
