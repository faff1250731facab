#pragma once

// Answers of page calls, kept until their page fetches them.

#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

namespace wexo::shell {

// Where a page fetches an answer by its number, under the application's own origin.
inline constexpr std::string_view kAnswerPath = "/__wexo/answer/";

// The answers of page calls on their way to their pages; used on the main thread only. A reply
// carries only an answer's number and the page fetches the text as bytes of the application's
// own scheme: a reply that carried the text as an engine string left that string to the engine's
// collector while the engine still used it, which corrupted the engine's heap.
class AnswerStore {
  public:
    // Keeps the text for the web view whose page made the call; gives its number, a random whole
    // number that a page's script reads exactly.
    std::uint64_t put(WebKitWebView* view, std::string text);
    // The text once, for the web view it was kept for; none when it is not there (fetched
    // already, never made, another view's, or gone with its page).
    std::optional<std::string> take(WebKitWebView* view, std::uint64_t number);

  private:
    struct Kept {
        WebKitWebView* view;
        std::string text;
    };

    void drop_stale(std::chrono::steady_clock::time_point now);

    std::unordered_map<std::uint64_t, Kept> kept_;
    // The numbers in the order they were kept, to drop those whose page never came for them.
    std::deque<std::pair<std::chrono::steady_clock::time_point, std::uint64_t>> order_;
};

}  // namespace wexo::shell
