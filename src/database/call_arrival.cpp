/*
 * Keeps a per-thread arrival time. Each CallArrival sets it for its lifetime and restores the
 * enclosing one, so nested scopes stack, and current falls back to now when none is set.
 */
#include "database/database.h"

namespace wexo {

namespace {

thread_local std::optional<std::chrono::steady_clock::time_point> arrival;

}  // namespace

CallArrival::CallArrival(std::chrono::steady_clock::time_point arrived)
    : outer_(std::exchange(arrival, arrived)) {}

CallArrival::~CallArrival() {
    arrival = outer_;
}

std::chrono::steady_clock::time_point CallArrival::current() {
    return arrival.value_or(std::chrono::steady_clock::now());
}

}  // namespace wexo
