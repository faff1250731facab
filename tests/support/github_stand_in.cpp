/*
 * Serves a fake GitHub API. The constructor binds a listener to a free loopback port and starts
 * one thread. That thread accepts connections one at a time, reads each request head, records it
 * under the mutex and answers by the mode last set. The setters only change the mode and its value
 * under that same mutex, so a test can switch behaviour between requests. Destruction raises the
 * stop flag, shuts the listener so accept returns, joins the thread and closes the held
 * connections.
 */
#include "support/github_stand_in.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <sstream>
#include <stdexcept>

namespace wexo::testing {
namespace {

std::string lower(std::string text) {
    std::ranges::transform(text, text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// Reads until the blank line that ends the head, or until the peer closes or errs. The result
// excludes the blank line and any body bytes received with it, and is empty if nothing arrived.
std::string read_head(int connection) {
    std::string head;
    char buffer[4096];
    while (head.find("\r\n\r\n") == std::string::npos) {
        const ssize_t got = recv(connection, buffer, sizeof buffer, 0);
        if (got <= 0) break;
        head.append(buffer, static_cast<std::size_t>(got));
    }
    return head.substr(0, head.find("\r\n\r\n"));
}

// The first line splits on whitespace into method and path. Each later line splits at its first
// colon, with leading spaces trimmed from the value. Lines without a colon are skipped, and the \r
// that getline leaves at each line end is removed.
GithubStandIn::Request parse_head(const std::string& head) {
    GithubStandIn::Request request;
    std::istringstream lines(head);
    std::string line;
    std::getline(lines, line);
    std::istringstream request_line(line);
    request_line >> request.method >> request.path;
    while (std::getline(lines, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        request.headers.emplace_back(line.substr(0, colon), value);
    }
    return request;
}

}  // namespace

// Compares both names lowercased and returns the first match, or an empty string when no header
// matches.
std::string GithubStandIn::Request::header(const std::string& name) const {
    for (const auto& [key, value] : headers)
        if (lower(key) == lower(name)) return value;
    return {};
}

GithubStandIn::GithubStandIn() {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // The zeroed port asks the system for a free one, which getsockname then reports into port_.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listener_ < 0 || bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(listener_, 8) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        throw std::runtime_error("GitHub stand-in: cannot listen on loopback");
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { serve(); });
}

GithubStandIn::~GithubStandIn() {
    stopping_ = true;
    // Shutting the listener makes a blocked accept return with an error, so serve sees stopping_
    // and ends before the join.
    shutdown(listener_, SHUT_RDWR);
    thread_.join();
    close(listener_);
    for (const int connection : held_) close(connection);
}

void GithubStandIn::answer_with(int status) {
    std::lock_guard lock(mutex_);
    mode_ = Mode::Answer;
    status_ = status;
}

void GithubStandIn::drop_connections() {
    std::lock_guard lock(mutex_);
    mode_ = Mode::Drop;
}

void GithubStandIn::redirect_to(std::string location) {
    std::lock_guard lock(mutex_);
    mode_ = Mode::Redirect;
    location_ = std::move(location);
}

void GithubStandIn::hold_connections() {
    std::lock_guard lock(mutex_);
    mode_ = Mode::Hold;
}

void GithubStandIn::answer_endlessly(int status) {
    std::lock_guard lock(mutex_);
    mode_ = Mode::Endless;
    status_ = status;
}

void GithubStandIn::answer_with_header_of(std::size_t bytes) {
    std::lock_guard lock(mutex_);
    mode_ = Mode::LargeHeader;
    header_bytes_ = bytes;
}

// Endless omits Content-Length, so the client reads the body until the connection closes.
// LargeHeader pads one header with header_bytes_ letters: 8192 gives an X-Large value of 8192
// 'a's.
std::optional<std::string> GithubStandIn::answer() {
    std::lock_guard lock(mutex_);
    switch (mode_) {
        case Mode::Answer:
            return "HTTP/1.1 " + std::to_string(status_) +
                   " Stand-in\r\nContent-Type: application/json\r\n"
                   "Content-Length: 2\r\nConnection: close\r\n\r\n{}";
        case Mode::Redirect:
            return "HTTP/1.1 302 Found\r\nLocation: " + location_ +
                   "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
        case Mode::Endless:
            return "HTTP/1.1 " + std::to_string(status_) +
                   " Stand-in\r\nContent-Type: application/json\r\nConnection: close\r\n\r\n";
        case Mode::LargeHeader:
            return "HTTP/1.1 200 Stand-in\r\nX-Large: " + std::string(header_bytes_, 'a') +
                   "\r\nContent-Length: 2\r\nConnection: close\r\n\r\n{}";
        case Mode::Drop:
        case Mode::Hold:
            return std::nullopt;
    }
    return std::nullopt;
}

std::string GithubStandIn::base_url() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}

std::vector<GithubStandIn::Request> GithubStandIn::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

// Until the client leaves: a send that blocks for a second (a client that neither reads nor
// leaves) ends it too, and so does the stand-in's end.
void GithubStandIn::send_endless_body(int connection) const {
    // A one-second send timeout makes a send into a full buffer fail after blocking that long,
    // which ends the loop.
    const timeval blocked_at_most{1, 0};
    setsockopt(connection, SOL_SOCKET, SO_SNDTIMEO, &blocked_at_most, sizeof blocked_at_most);
    const std::string chunk(64 * 1024, 'x');
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!stopping_ && std::chrono::steady_clock::now() < until &&
           send(connection, chunk.data(), chunk.size(), MSG_NOSIGNAL) > 0) {
    }
}

void GithubStandIn::serve() {
    while (!stopping_) {
        const int connection = accept(listener_, nullptr, nullptr);
        if (connection < 0) continue;
        const std::string head = read_head(connection);
        Mode mode = Mode::Answer;
        {
            std::lock_guard lock(mutex_);
            requests_.push_back(parse_head(head));
            mode = mode_;
        }
        // A held connection stays open until the destructor closes it. The loop goes straight on
        // to the next accept.
        if (mode == Mode::Hold) {
            held_.push_back(connection);
            continue;
        }
        // MSG_NOSIGNAL keeps a client that has already left from raising SIGPIPE. In Drop mode
        // answer gives nothing, so the connection is closed unanswered.
        if (const auto text = answer()) send(connection, text->data(), text->size(), MSG_NOSIGNAL);
        if (mode == Mode::Endless) send_endless_body(connection);
        close(connection);
    }
}

}  // namespace wexo::testing
