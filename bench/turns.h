#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace wexo::bench {

// Several ways of doing one thing, timed in turns (A B A B ...) so that the load of a shared
// machine falls on each alike. Each iteration runs every way once, in the order added; the
// counters are each way's median with its minimum and maximum in milliseconds, and the first
// way's median over each other's.
class Turns {
  public:
    void add(std::string name, std::function<void()> way) {
        ways_.push_back({std::move(name), std::move(way), {}});
    }

    void run_each() {
        for (Way& way : ways_) {
            const auto start = std::chrono::steady_clock::now();
            way.run();
            way.ms.push_back(
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                    .count());
        }
    }

    void report(benchmark::State& state) {
        for (Way& way : ways_) {
            if (way.ms.empty()) return;
            std::sort(way.ms.begin(), way.ms.end());
            state.counters[way.name + "_ms"] = median(way);
            state.counters[way.name + "_min"] = way.ms.front();
            state.counters[way.name + "_max"] = way.ms.back();
        }
        for (std::size_t at = 1; at < ways_.size(); ++at) {
            state.counters["ratio_to_" + ways_[at].name] = median(ways_[0]) / median(ways_[at]);
        }
    }

  private:
    struct Way {
        std::string name;
        std::function<void()> run;
        std::vector<double> ms;
    };

    static double median(const Way& way) { return way.ms[way.ms.size() / 2]; }

    std::vector<Way> ways_;
};

}  // namespace wexo::bench
