/*
 * Measures looking up an embedded asset by path and reading its bytes, for the main page's entry
 * script and for the largest script the page names, beside a plain copy of the entry script's
 * bytes. main_script_path picks the entry from the embedded table, largest_main_page_script scans
 * index.html for quoted /assets/ names, and serve_from_table times find_asset on one path and
 * reports bytes per second with a label of the path and its size.
 */
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/shell/assets.h"

namespace {

// The main page's entry script module, loaded first.
std::string_view main_script_path() {
    for (const auto& asset : wexo::shell::embedded_assets().assets) {
        if (asset.path.starts_with("/assets/main-") && asset.path.ends_with(".js")) {
            return asset.path;
        }
    }
    // Falls back to the page itself when no /assets/main-*.js asset is embedded.
    return "/index.html";
}

// The largest of the scripts that the main page names, the entry and its preloaded modules.
std::string largest_main_page_script() {
    const auto page = wexo::shell::find_asset("/index.html");
    const std::string html(page->bytes.begin(), page->bytes.end());
    std::string largest(main_script_path());
    std::size_t largest_size = 0;
    // Each match starts at an opening quote and the next search resumes one past it; the closing
    // quote ends the name, so "/assets/a.js" yields /assets/a.js.
    for (std::size_t at = html.find("\"/assets/"); at != std::string::npos;
         at = html.find("\"/assets/", at + 1)) {
        const std::size_t end = html.find('"', at + 1);
        const std::string path = html.substr(at + 1, end - at - 1);
        if (!path.ends_with(".js")) continue;
        const auto asset = wexo::shell::find_asset(path);
        // Only a strictly larger size replaces the pick, so on a tie the first named script stays,
        // and with no embedded .js match the entry path is kept.
        if (asset && asset->bytes.size() > largest_size) {
            largest = path;
            largest_size = asset->bytes.size();
        }
    }
    return largest;
}

void serve_from_table(benchmark::State& state, std::string_view path) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto asset = wexo::shell::find_asset(path);
        bytes = asset->bytes.size();
        benchmark::DoNotOptimize(asset->bytes.data());
    }
    // Uses the size from the last lookup, which is the same for every iteration since the path
    // never changes.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetLabel(std::string(path) + ", " + std::to_string(bytes) + " bytes");
}

void ServeLargestMainPageScriptFromTable(benchmark::State& state) {
    serve_from_table(state, largest_main_page_script());
}
BENCHMARK(ServeLargestMainPageScriptFromTable);

void ServeMainScriptFromTable(benchmark::State& state) {
    serve_from_table(state, main_script_path());
}
BENCHMARK(ServeMainScriptFromTable);

// The same plain bytes copied out of memory: what serving would cost without compression.
void CopyMainScriptFromMemory(benchmark::State& state) {
    const auto plain = wexo::shell::find_asset(main_script_path())->bytes;
    for (auto _ : state) {
        std::vector<std::uint8_t> copy(plain.begin(), plain.end());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * plain.size()));
}
BENCHMARK(CopyMainScriptFromMemory);

}  // namespace
