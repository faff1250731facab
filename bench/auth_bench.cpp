#include <argon2.h>
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include "auth/auth.h"
#include "auth/token_codec.h"
#include "common/base64.h"
#include "database/database.h"
#include "database_urls.h"
#include "settings/settings.h"
#include "turns.h"

// Sign-up and sign-in against the database of $DATABASE_URL (run under services.sh), beside
// the bare Argon2id hash at the same costs that dominates both.
namespace wexo {
namespace {

std::shared_ptr<DatabasePool> bench_pool(benchmark::State& state) {
    static const std::shared_ptr<DatabasePool> pool = [] {
        const char* url = std::getenv("DATABASE_URL");
        if (!url) return std::shared_ptr<DatabasePool>();
        Result<std::shared_ptr<DatabasePool>> connected = DatabasePool::connect(url);
        return connected ? *connected : nullptr;
    }();
    if (!pool) state.SkipWithError("no database: run under tests/support/services.sh");
    return pool;
}

// The signer the program makes of its settings.
const auth::TokenSigner& signer() {
    static const auth::TokenSigner loaded(load_settings().token_signing_key);
    return loaded;
}

void argon2id_hash_alone() {
    const std::array<unsigned char, 16> salt{};
    std::array<unsigned char, 32> out{};
    const std::string password = "bench password";
    argon2id_hash_raw(2, 19456, 1, password.data(), password.size(), salt.data(), salt.size(),
                      out.data(), out.size());
    benchmark::DoNotOptimize(out);
}

void BM_Argon2idHash(benchmark::State& state) {
    for (auto _ : state) argon2id_hash_alone();
}
BENCHMARK(BM_Argon2idHash)->Unit(benchmark::kMillisecond);

// The accounts a run makes carry a prefix of their own and are removed afterwards, so the
// benchmark leaves any other rows of the database alone.
std::string run_prefix() {
    std::random_device random;
    return "bench" + std::to_string(random()) + "_";
}

// Through the administrative role: the program's own may not delete accounts.
void remove_accounts(const std::string& prefix) {
    auto admin = DatabasePool::connect(bench::admin_database_url());
    if (!admin) return;
    (void)(*admin)->execute("DELETE FROM users WHERE username LIKE $1",
                            {Param::text(prefix + "%")});
}

// Each command in turns with libargon2 alone at the same costs (allocating its work area
// with malloc, as it does by default).
void BM_Register(benchmark::State& state) {
    auto pool = bench_pool(state);
    if (!pool) return;
    const std::string prefix = run_prefix();
    int serial = 0;
    bench::Turns turns;
    turns.add("register", [&] {
        const std::string name = prefix + std::to_string(serial++);
        CommandResult answer = auth::register_user(
            *pool, signer(), {name, name + "@example.com", "bench password", {}});
        if (!answer) state.SkipWithError(answer.error().c_str());
    });
    turns.add("libargon2", argon2id_hash_alone);
    for (auto _ : state) turns.run_each();
    turns.report(state);
    remove_accounts(prefix);
}
BENCHMARK(BM_Register)->Unit(benchmark::kMillisecond)->Iterations(40);

// The argument: the quiet spell in milliseconds before each sign-in. After one longer than the
// work areas are kept, a sign-in hashes in a freshly mapped area, as a lone sign-in does.
void BM_Login(benchmark::State& state) {
    auto pool = bench_pool(state);
    if (!pool) return;
    const std::string name = run_prefix() + "ann";
    (void)auth::register_user(*pool, signer(), {name, name + "@example.com", "bench password", {}});
    const std::chrono::milliseconds quiet(state.range(0));
    bench::Turns turns;
    turns.add("login", [&] {
        CommandResult answer = auth::login(*pool, signer(), {name, "bench password"});
        if (!answer) state.SkipWithError(answer.error().c_str());
    });
    turns.add("libargon2", argon2id_hash_alone);
    for (auto _ : state) {
        if (quiet.count() > 0) {
            state.PauseTiming();
            std::this_thread::sleep_for(quiet);
            state.ResumeTiming();
        }
        turns.run_each();
    }
    turns.report(state);
    remove_accounts(name);
}
BENCHMARK(BM_Login)->Arg(0)->Arg(400)->Unit(benchmark::kMillisecond)->Iterations(40);

void BM_VerifyToken(benchmark::State& state) {
    const std::string token = signer().create("user_0a1b2c", "ann@example.com").value();
    for (auto _ : state) benchmark::DoNotOptimize(signer().verify(token));
}
BENCHMARK(BM_VerifyToken);

// Signed elsewhere, with a header of as many keys as the length bound lets in: the header is
// still read, to tell why the token is refused.
void BM_VerifyUnsignedTokenOfManyHeaderKeys(benchmark::State& state) {
    std::string header = R"({"typ":"JWT","alg":"HS256")";
    std::string token;
    for (int i = 0;; ++i) {
        std::string longer = header + ",\"k" + std::to_string(i) + "\":0";
        std::string candidate = base64_encode(longer + "}", kBase64Url) + ".e30.c2lnbmF0dXJl";
        if (candidate.size() > auth::kMaxTokenBytes) break;
        header = std::move(longer);
        token = std::move(candidate);
    }
    for (auto _ : state) benchmark::DoNotOptimize(signer().verify(token));
}
BENCHMARK(BM_VerifyUnsignedTokenOfManyHeaderKeys);

}  // namespace
}  // namespace wexo
