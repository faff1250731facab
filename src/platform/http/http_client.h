#pragma once

// Requests to outside servers, all in flight at once on one thread of their own.

#include <curl/curl.h>

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "common/result.h"

namespace wexo::platform::http {

struct Limits {
    std::chrono::milliseconds connect{10'000};
    // Counted from the request, its wait for a free place included.
    std::chrono::milliseconds total{30'000};
    // Each running request holds a socket and the client's buffers.
    std::size_t running = 64;
    // Requests beyond the running ones wait; beyond this many in all they are refused at once.
    std::size_t in_flight = 4096;
};

struct Get {
    std::string url;
    std::vector<std::string> headers;  // each "Name: value"
};

// The response's status, once its header is in (its body is never read), or the client's text
// on why none came.
using Done = std::function<void(Result<long>)>;

// One libcurl multi handle driven by one thread: every request runs beside the others and ends
// by its own deadline, however many are in flight. Each request opens a connection of its own
// and leaves it closed. Destruction ends every request at once, each answered with a failure.
class Client {
  public:
    explicit Client(Limits limits = {});
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // Sends the GET; `done` is called exactly once, on the client's thread or, for a request
    // refused at once, on the caller's.
    void get(Get request, Done done);

  private:
    struct Transfer;
    struct MultiDeleter {
        void operator()(CURLM* multi) const { curl_multi_cleanup(multi); }
    };

    // Answers a request that was taken in.
    void finish(Transfer& transfer, Result<long> outcome);
    void serve();
    void fail_expired();
    std::string waited_out() const;
    void start_waiting();
    void start(std::unique_ptr<Transfer> transfer);
    // Answers the requests that ended; tells whether any did.
    bool finish_ended();
    void end_all();
    int poll_timeout_ms();

    const Limits limits_;
    std::unique_ptr<CURLM, MultiDeleter> multi_;
    std::mutex mutex_;
    std::deque<std::unique_ptr<Transfer>> waiting_;  // by deadline, the earliest first
    std::size_t in_flight_ = 0;                      // taken in and not yet answered
    bool stopping_ = false;
    std::map<CURL*, std::unique_ptr<Transfer>> running_;  // by easy handle; the thread's alone
    std::thread thread_;
};

}  // namespace wexo::platform::http
