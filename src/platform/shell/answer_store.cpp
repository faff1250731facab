#include "platform/shell/answer_store.h"

#include <array>
#include <cstring>
#include <stdexcept>

#include "common/random_bytes.h"

namespace wexo::shell {

namespace {

// A page fetches its answer as soon as its reply is in: one not fetched by then has no page
// left to take it.
constexpr auto kAnswerKept = std::chrono::seconds(60);

// Whole numbers up to 2^53 are exact in a page's script.
constexpr std::uint64_t kNumberMask = (std::uint64_t{1} << 53) - 1;

std::uint64_t random_number() {
    std::array<unsigned char, 8> bytes{};
    if (!fill_random(bytes)) throw std::runtime_error("the system's random source failed");
    std::uint64_t number = 0;
    std::memcpy(&number, bytes.data(), bytes.size());
    return number & kNumberMask;
}

}  // namespace

std::uint64_t AnswerStore::put(WebKitWebView* view, std::string text) {
    const auto now = std::chrono::steady_clock::now();
    drop_stale(now);
    std::uint64_t number = random_number();
    while (number == 0 || kept_.contains(number)) number = random_number();
    kept_.emplace(number, Kept{view, std::move(text)});
    order_.emplace_back(now, number);
    return number;
}

std::optional<std::string> AnswerStore::take(WebKitWebView* view, std::uint64_t number) {
    drop_stale(std::chrono::steady_clock::now());
    auto found = kept_.find(number);
    if (found == kept_.end() || found->second.view != view) return std::nullopt;
    std::string text = std::move(found->second.text);
    kept_.erase(found);
    return text;
}

void AnswerStore::drop_stale(std::chrono::steady_clock::time_point now) {
    while (!order_.empty() && now - order_.front().first >= kAnswerKept) {
        kept_.erase(order_.front().second);
        order_.pop_front();
    }
    // Fetched answers leave their place in the order behind; it is trimmed once it outgrows
    // what is still kept.
    if (order_.size() > 2 * kept_.size() + 64) {
        std::erase_if(order_, [this](const auto& entry) { return !kept_.contains(entry.second); });
    }
}

}  // namespace wexo::shell
