/*
 * Fills the span from RAND_bytes in pieces of at most INT_MAX bytes, since that call takes an int
 * length; the first failed piece fails the whole.
 */
#include "common/random_bytes.h"

#include <openssl/rand.h>

#include <algorithm>
#include <climits>

namespace wexo {

bool fill_random(std::span<unsigned char> bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t part = std::min<std::size_t>(bytes.size() - done, INT_MAX);
        if (RAND_bytes(bytes.data() + done, static_cast<int>(part)) != 1) return false;
        done += part;
    }
    return true;
}

}  // namespace wexo
