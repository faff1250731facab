#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "platform/shell/assets.h"

namespace {

// The main page's script module, the largest script the main window loads at start.
std::string_view main_script_path() {
    for (const auto& asset : wexo::shell::embedded_assets().assets) {
        if (asset.path.starts_with("/assets/main-") && asset.path.ends_with(".js")) {
            return asset.path;
        }
    }
    return "/index.html";
}

void ServeMainScriptFromTable(benchmark::State& state) {
    const std::string_view path = main_script_path();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto asset = wexo::shell::find_asset(path);
        bytes = asset->bytes.size();
        benchmark::DoNotOptimize(asset->bytes.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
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
