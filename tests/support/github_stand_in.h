#pragma once

#include <atomic>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace wexo::testing {

// A one-thread HTTP server on a free loopback port standing in for GitHub's REST API. It
// records every request it reads and answers each with the status it is set to, or drops the
// connection without an answer.
class GithubStandIn {
  public:
    struct Request {
        std::string method;
        std::string path;
        std::vector<std::pair<std::string, std::string>> headers;  // in the order sent
        std::string header(const std::string& name) const;         // case-insensitive
    };

    GithubStandIn();
    ~GithubStandIn();
    GithubStandIn(const GithubStandIn&) = delete;
    GithubStandIn& operator=(const GithubStandIn&) = delete;

    std::string base_url() const;
    void answer_with(int status);
    void drop_connections();
    // Answers 302 with the location.
    void redirect_to(std::string location);
    // Reads each request and keeps its connection open without ever answering.
    void hold_connections();
    // Answers with the status and a body that goes on until the client leaves (or a minute has
    // passed).
    void answer_endlessly(int status);
    // Answers 200 with one header line of `bytes` bytes.
    void answer_with_header_of(std::size_t bytes);
    std::vector<Request> requests() const;

  private:
    void serve();
    void send_endless_body(int connection) const;

    int listener_ = -1;
    int port_ = 0;
    enum class Mode { Answer, Drop, Redirect, Hold, Endless, LargeHeader };
    // The answer to a request read in the current mode, or none.
    std::optional<std::string> answer();

    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    Mode mode_ = Mode::Answer;
    int status_ = 200;
    std::string location_;
    std::size_t header_bytes_ = 0;
    std::vector<Request> requests_;
    std::vector<int> held_;
    std::thread thread_;
};

}  // namespace wexo::testing
