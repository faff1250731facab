#pragma once

#include <atomic>
#include <map>
#include <mutex>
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
    void answer_with(int status) { status_ = status; }
    void drop_connections() { status_ = 0; }
    std::vector<Request> requests() const;

  private:
    void serve();

    int listener_ = -1;
    int port_ = 0;
    std::atomic<int> status_{200};
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::vector<Request> requests_;
    std::thread thread_;
};

}  // namespace wexo::testing
