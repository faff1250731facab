// get_notes' statement and its JSON through plain libpq on one connection kept open, the floor
// of bench/notes.mjs: for each user id read from standard input, one line with the time it took
// in milliseconds and the size of the JSON. Connects as the PG* variables say.
#include <chrono>
#include <cstdio>
#include <iostream>
#include <string>

#include "plain_libpq_notes.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <notes per user>\n", argv[0]);
        return 2;
    }
    const int notes = std::atoi(argv[1]);
    const std::unique_ptr<PGconn, decltype(&PQfinish)> connection(PQconnectdb(""), &PQfinish);
    if (PQstatus(connection.get()) != CONNECTION_OK) {
        std::fprintf(stderr, "%s", PQerrorMessage(connection.get()));
        return 1;
    }
    for (std::string user_id; std::getline(std::cin, user_id);) {
        const auto start = std::chrono::steady_clock::now();
        const std::string json =
            wexo::bench::notes_through_plain_libpq(connection.get(), user_id, notes);
        const std::chrono::duration<double, std::milli> took =
            std::chrono::steady_clock::now() - start;
        std::printf("%.3f %zu\n", took.count(), json.size());
        std::fflush(stdout);
    }
    return 0;
}
