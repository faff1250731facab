#include "platform/http/http_client.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "support/github_stand_in.h"

namespace wexo::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::http::Client;
using platform::http::Limits;

// The answers of many requests, each with the time it took from its request.
class Answers {
  public:
    // The outcome is the HTTP status or an error text. The elapsed time runs from the expect()
    // call to the callback.
    struct Answer {
        Result<long> outcome;
        Clock::duration took;
    };

    // The time is stamped when expect() is evaluated as an argument to get, that is, just before
    // the request is handed over.
    platform::http::Done expect() {
        const Clock::time_point made = Clock::now();
        return [this, made](Result<long> outcome) {
            std::lock_guard lock(mutex_);
            answers_.push_back({std::move(outcome), Clock::now() - made});
            answered_.notify_all();
        };
    }

    // Waits up to 60 seconds for at least count answers and returns a copy of all answers so far.
    // On timeout it returns fewer, which the tests' size checks catch.
    std::vector<Answer> wait(std::size_t count) {
        std::unique_lock lock(mutex_);
        answered_.wait_for(lock, 60s, [&] { return answers_.size() >= count; });
        return answers_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable answered_;
    std::vector<Answer> answers_;
};

void get_user(Client& client, const GithubStandIn& server, Answers& answers) {
    client.get({server.base_url() + "/user", {"User-Agent: wexo-ai"}}, answers.expect());
}

// Polls every 10 ms for at most 10 seconds until the server has seen count requests. On timeout it
// returns without reporting anything.
void wait_for_requests(const GithubStandIn& server, std::size_t count) {
    for (auto until = Clock::now() + 10s; server.requests().size() < count && Clock::now() < until;)
        std::this_thread::sleep_for(10ms);
}

TEST(HttpClientTest, RequestsBeyondTheRunningOnesStartAsPlacesComeFree) {
    GithubStandIn server;
    server.answer_with(204);
    Answers answers;
    {
        // With one running place, the three requests run one after another, each starting as the
        // previous one ends.
        Client client(Limits{.running = 1});
        for (int i = 0; i < 3; ++i) get_user(client, server, answers);
        for (const auto& answer : answers.wait(3)) {
            ASSERT_TRUE(answer.outcome) << answer.outcome.error();
            EXPECT_EQ(*answer.outcome, 204);
        }
    }
    // The block has closed the client, so every request it ran has reached the server.
    EXPECT_EQ(server.requests().size(), 3u);
}

// However many are in flight against a server that never answers, each request ends by its own
// deadline: the running ones with the client's time-out, the waiting ones when their time runs
// out before a place comes free, and one beyond every place at once.
TEST(HttpClientTest, EveryRequestToASilentServerEndsByItsDeadline) {
    // Trace: 13 requests, 4 running and 12 in flight. The 13th is refused at once, the 4 running
    // ones time out at the server after 2 s, and the 8 waiting ones run out of time before a place
    // frees up. That gives 4 + 8 + 1 = 13, with only 4 reaching the server.
    constexpr Limits limits{.connect = 2s, .total = 2s, .running = 4, .in_flight = 12};
    GithubStandIn server;
    server.hold_connections();
    Answers answers;
    Client client(limits);
    for (int i = 0; i < 13; ++i) get_user(client, server, answers);

    const auto all = answers.wait(13);
    ASSERT_EQ(all.size(), 13u);
    // The refusal is answered inside get, before any deadline passes, so it comes first.
    EXPECT_EQ(all.front().outcome.error(), "too many requests in flight");
    int timed_out = 0;
    int waited_out = 0;
    for (const auto& answer : all) {
        ASSERT_FALSE(answer.outcome);
        // A second of slack over the total time bounds each request, including the waiting ones.
        EXPECT_LT(answer.took, limits.total + 1s) << answer.outcome.error();
        // The waiting text is tested first because it also begins with "Operation timed out
        // after"; swapping the two branches would count it as a time-out.
        if (answer.outcome.error().starts_with("Operation timed out after 2000 milliseconds "
                                               "waiting among too many requests in flight"))
            ++waited_out;
        else if (answer.outcome.error().starts_with("Operation timed out after "))
            ++timed_out;
    }
    EXPECT_EQ(timed_out, 4);
    EXPECT_EQ(waited_out, 8);
    EXPECT_EQ(server.requests().size(), 4u);
}

// The status answers the request: a body is never read, however long it goes on, and a header
// too large to take is reported as that.
TEST(HttpClientTest, TheAnswerIsTheStatusWhateverFollowsIt) {
    // The cases run in order on one server and one client, and each sets how the server answers
    // the next request.
    const struct {
        const char* name;
        std::function<void(GithubStandIn&)> answer;
        Result<long> outcome;
    } cases[] = {
        {"endless body", [](GithubStandIn& server) { server.answer_endlessly(200); }, 200},
        {"endless refusal", [](GithubStandIn& server) { server.answer_endlessly(401); }, 401},
        {"2 MB header",
         [](GithubStandIn& server) { server.answer_with_header_of(2 * 1024 * 1024); },
         failure("reply header too large")},
    };
    GithubStandIn server;
    Answers answers;
    // With a 10-second total, an endless body would run until the time-out, so a quick status
    // shows the body is never read.
    Client client(Limits{.total = 10s});
    std::size_t asked = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.answer(server);
        get_user(client, server, answers);
        // Each round waits for one more answer than before and takes the newest.
        const auto answer = answers.wait(++asked).back().outcome;
        if (c.outcome) {
            ASSERT_TRUE(answer) << answer.error();
            EXPECT_EQ(*answer, *c.outcome);
        } else {
            ASSERT_FALSE(answer) << *answer;
            EXPECT_EQ(answer.error(), c.outcome.error());
        }
    }
}

TEST(HttpClientTest, ClosingAnswersEveryRequestInFlight) {
    GithubStandIn server;
    server.hold_connections();
    Answers answers;
    auto client = std::make_unique<Client>(Limits{.running = 2});
    for (int i = 0; i < 3; ++i) get_user(*client, server, answers);
    // Waits until both running requests have reached the silent server, so the reset meets two
    // running requests and one waiting.
    wait_for_requests(server, 2);
    client.reset();
    const auto all = answers.wait(3);
    ASSERT_EQ(all.size(), 3u);
    for (const auto& answer : all) {
        ASSERT_FALSE(answer.outcome);
        // Running and waiting requests alike are answered with the same closing error.
        EXPECT_EQ(answer.outcome.error(), "the client closed before an answer came");
    }
}

}  // namespace
}  // namespace wexo::testing
