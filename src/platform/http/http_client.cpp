#include "platform/http/http_client.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>
#include <string_view>
#include <utility>

namespace wexo::platform::http {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct HeaderListDeleter {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

void init_curl_once() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

constexpr std::string_view kClosing = "the client closed before an answer came";

long remaining_ms(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<milliseconds>(deadline - Clock::now());
    return static_cast<long>(std::max<milliseconds::rep>(0, left.count()));
}

}  // namespace

struct Client::Transfer {
    Get request;
    Done done;
    Clock::time_point deadline;
    // The handle goes before the header list it points to.
    std::unique_ptr<curl_slist, HeaderListDeleter> headers;
    std::unique_ptr<CURL, EasyDeleter> easy;
    char error_text[CURL_ERROR_SIZE] = {};
    bool body_began = false;

    // The status alone answers the request, so the transfer ends where the body begins (a body
    // may go on for as long as the server likes): the write fails on purpose.
    static std::size_t stop_at_body(char*, std::size_t, std::size_t, void* opaque) {
        static_cast<Transfer*>(opaque)->body_began = true;
        return 0;
    }

    // Sets the handle up for the milliseconds left of the request's time; fails with the cause.
    Status<> prepare(const Limits& limits, long left) {
        easy.reset(curl_easy_init());
        if (!easy) return failure("curl_easy_init failed");
        for (const std::string& header : request.headers) {
            // The list keeps its first element as its head.
            curl_slist* head = curl_slist_append(headers.get(), header.c_str());
            if (!head) return failure("out of memory");
            if (!headers) headers.reset(head);
        }
        CURL* handle = easy.get();
        curl_easy_setopt(handle, CURLOPT_URL, request.url.c_str());
        curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());
        curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, stop_at_body);
        curl_easy_setopt(handle, CURLOPT_WRITEDATA, this);
        curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, error_text);
        curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
        // A server that never answers must not hold the request for good.
        curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS,
                         std::min(left, static_cast<long>(limits.connect.count())));
        curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, left);
        // A connection and a name look-up of the request's own, as a client made for this one
        // request would have.
        curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
        curl_easy_setopt(handle, CURLOPT_FORBID_REUSE, 1L);
        curl_easy_setopt(handle, CURLOPT_DNS_CACHE_TIMEOUT, 0L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
        curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
        // Redirects are followed as far as a usual client goes; a set Authorization header goes
        // to the first host alone, since it is dropped when a redirect changes host or port.
        curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
        curl_easy_setopt(handle, CURLOPT_MAXREDIRS, 10L);
        curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
        curl_easy_setopt(handle, CURLOPT_UNRESTRICTED_AUTH, 0L);
        return Ok{};
    }

    Result<long> outcome(CURLcode code) const {
        if (code == CURLE_WRITE_ERROR && body_began) return status();
        // libcurl before 8.6 reports a header line longer than it takes as out of memory.
        if (code == CURLE_OUT_OF_MEMORY && in_reply_header()) {
            return failure("reply header too large");
        }
        if (code != CURLE_OK) {
            return failure(error_text[0] != '\0' ? error_text : curl_easy_strerror(code));
        }
        return status();
    }

    long status() const {
        long status = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &status);
        return status;
    }

    // The request has gone and the reply's body has not begun.
    bool in_reply_header() const {
        long sent = 0;
        curl_easy_getinfo(easy.get(), CURLINFO_REQUEST_SIZE, &sent);
        return sent > 0 && !body_began;
    }
};

namespace {

// A callback that throws has a programming error; it must not end the other requests.
void answer(const Done& done, Result<long> outcome) {
    try {
        done(std::move(outcome));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "request callback failed: %s\n", error.what());
    }
}

}  // namespace

void Client::finish(Transfer& transfer, Result<long> outcome) {
    {
        std::lock_guard lock(mutex_);
        --in_flight_;
    }
    answer(transfer.done, std::move(outcome));
}

Client::Client(Limits limits) : limits_(limits) {
    init_curl_once();
    multi_.reset(curl_multi_init());
    if (!multi_) throw std::bad_alloc();
    thread_ = std::thread([this] { serve(); });
}

Client::~Client() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    curl_multi_wakeup(multi_.get());
    thread_.join();
}

void Client::get(Get request, Done done) {
    auto transfer = std::make_unique<Transfer>();
    transfer->request = std::move(request);
    transfer->done = std::move(done);
    transfer->deadline = Clock::now() + limits_.total;
    {
        std::lock_guard lock(mutex_);
        if (in_flight_ < limits_.in_flight) {
            ++in_flight_;
            waiting_.push_back(std::move(transfer));
        }
    }
    if (transfer) {
        answer(transfer->done, failure("too many requests in flight"));
        return;
    }
    curl_multi_wakeup(multi_.get());
}

void Client::serve() {
    for (;;) {
        {
            std::lock_guard lock(mutex_);
            if (stopping_) break;
        }
        fail_expired();
        start_waiting();
        int still_running = 0;
        curl_multi_perform(multi_.get(), &still_running);
        // An ended request may free a place for a waiting one: look again before waiting.
        if (finish_ended()) continue;
        curl_multi_poll(multi_.get(), nullptr, 0, poll_timeout_ms(), nullptr);
    }
    end_all();
}

// A waiting request whose time ran out before a place came free.
void Client::fail_expired() {
    std::vector<std::unique_ptr<Transfer>> expired;
    {
        std::lock_guard lock(mutex_);
        while (!waiting_.empty() && waiting_.front()->deadline <= Clock::now()) {
            expired.push_back(std::move(waiting_.front()));
            waiting_.pop_front();
        }
    }
    for (const auto& transfer : expired) finish(*transfer, failure(waited_out()));
}

std::string Client::waited_out() const {
    return "Operation timed out after " + std::to_string(limits_.total.count()) +
           " milliseconds waiting among too many requests in flight";
}

void Client::start_waiting() {
    std::vector<std::unique_ptr<Transfer>> starting;
    {
        std::lock_guard lock(mutex_);
        while (!waiting_.empty() && running_.size() + starting.size() < limits_.running) {
            starting.push_back(std::move(waiting_.front()));
            waiting_.pop_front();
        }
    }
    for (auto& transfer : starting) start(std::move(transfer));
}

void Client::start(std::unique_ptr<Transfer> transfer) {
    // libcurl takes a time limit of 0 for none.
    const long left = remaining_ms(transfer->deadline);
    if (left == 0) return finish(*transfer, failure(waited_out()));
    if (auto prepared = transfer->prepare(limits_, left); !prepared) {
        finish(*transfer, failure(prepared.error()));
        return;
    }
    if (const CURLMcode added = curl_multi_add_handle(multi_.get(), transfer->easy.get());
        added != CURLM_OK) {
        finish(*transfer, failure(curl_multi_strerror(added)));
        return;
    }
    CURL* easy = transfer->easy.get();
    running_.emplace(easy, std::move(transfer));
}

bool Client::finish_ended() {
    bool any = false;
    int queued = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_.get(), &queued)) {
        if (message->msg != CURLMSG_DONE) continue;
        const auto found = running_.find(message->easy_handle);
        if (found == running_.end()) continue;
        const std::unique_ptr<Transfer> transfer = std::move(found->second);
        running_.erase(found);
        const CURLcode code = message->data.result;
        curl_multi_remove_handle(multi_.get(), transfer->easy.get());
        finish(*transfer, transfer->outcome(code));
        any = true;
    }
    return any;
}

void Client::end_all() {
    for (auto& [easy, transfer] : running_) {
        curl_multi_remove_handle(multi_.get(), easy);
        finish(*transfer, failure(std::string(kClosing)));
    }
    running_.clear();
    std::deque<std::unique_ptr<Transfer>> waiting;
    {
        std::lock_guard lock(mutex_);
        waiting.swap(waiting_);
    }
    for (const auto& transfer : waiting) finish(*transfer, failure(std::string(kClosing)));
}

// Until the earliest waiting request runs out of time; libcurl shortens it to its own timers,
// and a new request or the destructor wakes the poll at once.
int Client::poll_timeout_ms() {
    constexpr long kIdleMs = 60'000;
    std::lock_guard lock(mutex_);
    if (waiting_.empty()) return static_cast<int>(kIdleMs);
    if (running_.size() < limits_.running) return 0;
    return static_cast<int>(std::min(kIdleMs, remaining_ms(waiting_.front()->deadline)));
}

}  // namespace wexo::platform::http
