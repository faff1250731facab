/*
 * Tests the register, login, get_current_user and password-reset commands by calling them through
 * TestApp against a test database. SetUp hands the fixture's pool to the app, and helper methods
 * turn each call into its answer or its failure text. Parameterized suites check which second
 * sign-ups conflict, what get_current_user prints for each outcome, and the e-mail length at which
 * a token stops fitting in 8192 bytes. InsertBarrier holds a lock from a separate connection so
 * two registrations reach their inserts together. SchemaRestore puts altered columns back in its
 * destructor, however the test ends.
 */
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include <chrono>
#include <ostream>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "auth/auth.h"
#include "common/json.h"
#include "support/db_fixture.h"
#include "support/test_app.h"

namespace wexo {
namespace {

using testing::DbTest;
using testing::TestApp;

// Keys come in the order the object yields them, so comparing with a list also checks the order of
// fields in an answer.
std::vector<std::string> keys_of(const Json& object) {
    std::vector<std::string> keys;
    for (const auto& item : object.items()) keys.push_back(item.key());
    return keys;
}

// These are the only fields a user may carry in an answer, in this order.
const std::vector<std::string> kUserKeys = {"id",         "email",       "username", "full_name",
                                            "avatar_url", "is_verified", "is_active"};

// register reads its fields from under the key request.
Json registration(const std::string& username, const std::string& email,
                  const std::string& password = "secret one") {
    return {{"request", {{"username", username}, {"email", email}, {"password", password}}}};
}

// login takes either a user name or an e-mail address in its email field.
Json sign_in(const std::string& name, const std::string& password) {
    return {{"request", {{"email", name}, {"password", password}}}};
}

class AuthCommandsTest : public DbTest {
  protected:
    void SetUp() override {
        DbTest::SetUp();
        // The app must manage the pool before any command runs.
        app_.manage(pool());
    }

    // The answer of a call that must succeed.
    Json ok(std::string_view command, Json args) {
        // On a failure this returns an empty Json, so the test goes on after the reported error.
        CommandResult answer = app_.call(command, std::move(args));
        EXPECT_TRUE(answer) << command << ": " << answer.error();
        return answer ? *answer : Json();
    }

    // The claims of a token under the application's signer.
    Result<auth::Claims> verified(const std::string& token) {
        // Uses the signer held in the app's state, so tokens the app issued verify here.
        return app_.state().get<auth::TokenSigner>()->verify(token);
    }

    // The text of a call that must fail.
    std::string refused(std::string_view command, Json args) {
        CommandResult answer = app_.call(command, std::move(args));
        // gtest evaluates the streamed message only when the check fails, that is, when answer
        // holds a value, so answer->dump() only runs when there is an answer to print.
        EXPECT_FALSE(answer) << command << " answered " << answer->dump();
        // Returns an empty text after an unexpected success, once the failure above has been
        // reported.
        return answer ? std::string() : answer.error();
    }

    TestApp app_;
};

TEST_F(AuthCommandsTest, RegisterStoresTheAccountAndAnswersWithAToken) {
    const Json answer = ok("register", registration("ann", "ann@example.com", "pw of ann"));
    EXPECT_EQ(keys_of(answer), (std::vector<std::string>{"token", "user"}));
    const Json& user = answer["user"];
    EXPECT_EQ(keys_of(user), kUserKeys);
    const std::string id = user["id"];
    // An id is user_ followed by six lowercase hex digits.
    EXPECT_TRUE(std::regex_match(id, std::regex("user_[0-9a-f]{6}"))) << id;
    EXPECT_EQ(user, Json({{"id", id},
                          {"email", "ann@example.com"},
                          {"username", "ann"},
                          {"full_name", nullptr},
                          {"avatar_url", nullptr},
                          {"is_verified", false},
                          {"is_active", true}}));

    Result<auth::Claims> claims = verified(answer["token"]);
    ASSERT_TRUE(claims) << claims.error();
    EXPECT_EQ(claims->sub, id);
    EXPECT_EQ(claims->email, "ann@example.com");
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // The expiry lies seven days (604800 seconds) ahead, within five seconds of this clock
    // reading.
    EXPECT_NEAR(static_cast<double>(claims->exp), static_cast<double>(now + 604800), 5);

    const std::vector<Row> rows = query(
        "SELECT password, full_name IS NULL AS no_name, is_verified, is_active FROM users "
        "WHERE id = $1",
        {Param::text(id)});
    ASSERT_EQ(rows.size(), 1u);
    const std::string hash = rows[0].text("password").value();
    // The hash is Argon2id with 19456 KiB of memory, two passes and one lane, and verify_password
    // confirms it matches the given password.
    EXPECT_TRUE(hash.starts_with("$argon2id$v=19$m=19456,t=2,p=1$")) << hash;
    EXPECT_TRUE(auth::verify_password("pw of ann", hash).value());
    EXPECT_TRUE(rows[0].boolean("no_name").value());
    EXPECT_FALSE(rows[0].boolean("is_verified").value());
    EXPECT_TRUE(rows[0].boolean("is_active").value());
}

TEST_F(AuthCommandsTest, RegisterKeepsAGivenFullName) {
    Json args = registration("bob", "bob@example.com");
    args["request"]["full_name"] = "Bob Stone";
    EXPECT_EQ(ok("register", args)["user"]["full_name"], "Bob Stone");
    EXPECT_EQ(query("SELECT full_name FROM users")[0].text("full_name").value(), "Bob Stone");
    args = registration("cid", "cid@example.com");
    args["request"]["full_name"] = nullptr;
    // A null full_name is stored and answered as no name.
    EXPECT_EQ(ok("register", args)["user"]["full_name"], nullptr);
}

struct SecondSignUp {
    const char* name;
    const char* username;
    const char* email;
    bool accepted;
};

// gtest prints a case by its name in failure messages.
void PrintTo(const SecondSignUp& c, std::ostream* out) {
    *out << c.name;
}

class RegisterConflictTest : public AuthCommandsTest,
                             public ::testing::WithParamInterface<SecondSignUp> {};

// The first account is ann / ann@example.com.
TEST_P(RegisterConflictTest, ComparesEmailWithEmailsAndNameWithNames) {
    ok("register", registration("ann", "ann@example.com"));
    const SecondSignUp& second = GetParam();
    CommandResult answer = app_.call("register", registration(second.username, second.email));
    // EmailIsAName and NameIsAnEmail show that an e-mail is compared only with e-mails and a name
    // only with names, so both are accepted as second accounts.
    if (second.accepted) {
        EXPECT_TRUE(answer) << answer.error();
        EXPECT_EQ(count_rows("users"), 2);
    } else {
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), "User already exists");
        EXPECT_EQ(count_rows("users"), 1);
    }
}

// Each case's name becomes the test's suffix, as in
// Cases/RegisterConflictTest.ComparesEmailWithEmailsAndNameWithNames/EmailTaken.
INSTANTIATE_TEST_SUITE_P(
    Cases, RegisterConflictTest,
    ::testing::Values(SecondSignUp{"EmailTaken", "other", "ann@example.com", false},
                      SecondSignUp{"NameTaken", "ann", "other@example.com", false},
                      SecondSignUp{"EmailIsAName", "other", "ann", true},
                      SecondSignUp{"NameIsAnEmail", "ann@example.com", "other@example.com", true}),
    [](const auto& param) { return std::string(param.param.name); });

// A connection of the test's own that holds back every insert into `users` while it lives.
class InsertBarrier {
  public:
    // SHARE mode conflicts with the ROW EXCLUSIVE lock an INSERT takes but not with plain reads,
    // so registrations pass their checks and then wait at the insert until release. The admin URL
    // gives a connection apart from the app's pool.
    InsertBarrier() : connection_(PQconnectdb(testing::admin_database_url().c_str())) {
        EXPECT_EQ(PQstatus(connection_), CONNECTION_OK) << PQerrorMessage(connection_);
        run("BEGIN");
        run("LOCK TABLE users IN SHARE MODE");
    }
    // Closing the connection also ends its open transaction, so the lock goes even if release was
    // never reached.
    ~InsertBarrier() { PQfinish(connection_); }

    // Waits until `count` other sessions wait for this lock.
    void wait_for_waiters(int count) {
        // Polls up to 600 times, 50 ms apart (30 seconds in all); each ungranted lock on users
        // counts as one waiter.
        for (int i = 0; i < 600; ++i) {
            PGresult* result = PQexec(
                connection_,
                "SELECT count(*) FROM pg_locks WHERE relation = 'users'::regclass AND NOT granted");
            const int waiting = std::atoi(PQgetvalue(result, 0, 0));
            PQclear(result);
            if (waiting >= count) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        ADD_FAILURE() << "the inserts never reached the lock";
    }

    // COMMIT ends the transaction and its lock, letting the waiting inserts go on.
    void release() { run("COMMIT"); }

  private:
    void run(const char* sql) {
        PGresult* result = PQexec(connection_, sql);
        EXPECT_EQ(PQresultStatus(result), PGRES_COMMAND_OK) << PQerrorMessage(connection_);
        PQclear(result);
    }

    PGconn* connection_;
};

// Both sign-ups pass the count before either inserts; the unique constraint stops one.
TEST_F(AuthCommandsTest, SimultaneousSignUpsWithOneEmailLeaveOneAccount) {
    InsertBarrier barrier;
    // start runs the command without waiting for its answer, so both registrations can be held at
    // the barrier at once.
    auto first =
        app_.start("register", shell::InvokePayload(registration("ann", "same@example.com")));
    auto second =
        app_.start("register", shell::InvokePayload(registration("bob", "same@example.com")));
    barrier.wait_for_waiters(2);
    barrier.release();
    // wait gives an empty optional if no answer came, and both calls must have answered.
    const std::optional<CommandResult> answers[] = {first->wait(), second->wait()};
    ASSERT_TRUE(answers[0] && answers[1]);
    // Exactly one of the two registrations succeeded.
    EXPECT_NE(answers[0]->has_value(), answers[1]->has_value());
    for (const auto& answer : answers) {
        if (answer->has_value()) continue;
        EXPECT_TRUE(answer->error().starts_with("Failed to create user: ")) << answer->error();
        EXPECT_NE(answer->error().find("unique constraint"), std::string::npos) << answer->error();
    }
    EXPECT_EQ(count_rows("users"), 1);
}

TEST_F(AuthCommandsTest, LoginByEmailOrUserNameSignsInTheSameAccount) {
    const std::string id =
        ok("register", registration("ann", "ann@example.com", "pw"))["user"]["id"];
    // The address and the user name find the same account, and each login signs it in.
    for (const char* name : {"ann@example.com", "ann"}) {
        const Json answer = ok("login", sign_in(name, "pw"));
        EXPECT_EQ(keys_of(answer), (std::vector<std::string>{"token", "user"}));
        EXPECT_EQ(keys_of(answer["user"]), kUserKeys);
        EXPECT_EQ(answer["user"]["id"], id) << name;
        EXPECT_EQ(verified(answer["token"]).value().sub, id);
    }
    // A successful login stamps last_login_at.
    EXPECT_TRUE(query("SELECT last_login_at IS NOT NULL AS signed_in FROM users")[0]
                    .boolean("signed_in")
                    .value());
}

TEST_F(AuthCommandsTest, LoginRefusesUnknownNameAndWrongPasswordAlike) {
    ok("register", registration("ann", "ann@example.com", "pw"));
    EXPECT_EQ(refused("login", sign_in("nobody", "pw")), "Invalid credentials");
    EXPECT_EQ(refused("login", sign_in("ann", "wrong")), "Invalid credentials");
    EXPECT_EQ(refused("login", sign_in("ann@example.com", "")), "Invalid credentials");
    // No refused attempt stamps last_login_at.
    EXPECT_TRUE(
        query("SELECT last_login_at IS NULL AS never FROM users")[0].boolean("never").value());
}

// X's user name is Y's e-mail address: the shared text signs in whichever account the password
// belongs to, whichever row the database returns first.
TEST_F(AuthCommandsTest, LoginWithATextThatIsOneNameAndAnotherEmailFindsEither) {
    const std::string x =
        ok("register", registration("ann", "x@example.com", "x pw"))["user"]["id"];
    const std::string y = ok("register", registration("yvonne", "ann", "y pw"))["user"]["id"];
    EXPECT_EQ(ok("login", sign_in("ann", "x pw"))["user"]["id"], x);
    EXPECT_EQ(ok("login", sign_in("ann", "y pw"))["user"]["id"], y);
    // A password that belongs to neither account is refused.
    EXPECT_EQ(refused("login", sign_in("ann", "z pw")), "Invalid credentials");
}

// With one password for both, the account whose e-mail address the text is comes first.
TEST_F(AuthCommandsTest, LoginPrefersTheEmailMatch) {
    ok("register", registration("bo", "bo@example.com", "same pw"));
    const std::string by_email =
        ok("register", registration("other", "bo", "same pw"))["user"]["id"];
    EXPECT_EQ(ok("login", sign_in("bo", "same pw"))["user"]["id"], by_email);
}

TEST_F(AuthCommandsTest, LoginWithAnUnreadableStoredHashIsAHashingError) {
    insert_user("user_abcdef", "ann@example.com", "ann");  // its password column is "hash"
    // The stored value is not a hash that verification can read, so the failure is a hashing error
    // rather than "Invalid credentials".
    EXPECT_TRUE(refused("login", sign_in("ann", "pw")).starts_with("Hashing error: "));
}

// Statements that put the schema back however the test ends.
struct SchemaRestore {
    // The pool must outlive the restore. The destructor runs each statement in order and ignores
    // its result, so the restore also runs after a failed ASSERT returns early.
    DatabasePool& db;
    std::vector<std::string> statements;
    ~SchemaRestore() {
        for (const std::string& sql : statements) (void)db.execute(sql, {});
    }
};

TEST_F(AuthCommandsTest, AnUndecodableAccountRowIsADatabaseFailure) {
    const Json registered = ok("register", registration("ann", "ann@example.com", "pw"));
    // The DELETE must come first, because SET NOT NULL would fail while rows hold NULL in
    // is_verified.
    const SchemaRestore restore{
        admin(), {"DELETE FROM users", "ALTER TABLE users ALTER COLUMN is_verified SET NOT NULL"}};
    // A NULL in a boolean the account needs makes the row undecodable.
    exec("ALTER TABLE users ALTER COLUMN is_verified DROP NOT NULL");
    exec("UPDATE users SET is_verified = NULL");

    const std::string login_text = refused("login", sign_in("ann", "pw"));
    EXPECT_TRUE(login_text.starts_with("Database query failed: ")) << login_text;
    EXPECT_NE(login_text.find("is_verified"), std::string::npos) << login_text;
    const std::string current_text = refused("get_current_user", {{"token", registered["token"]}});
    EXPECT_TRUE(current_text.starts_with("Database query failed: ")) << current_text;
}

TEST_F(AuthCommandsTest, LoginReadsTheAccountWhateverExtraColumns) {
    // IF EXISTS lets the restore run even if the column was never added.
    const SchemaRestore restore{admin(), {"ALTER TABLE users DROP COLUMN IF EXISTS nickname"}};
    ok("register", registration("ann", "ann@example.com", "pw"));
    // The column is added after registration, so the existing row takes the default 7.
    exec("ALTER TABLE users ADD COLUMN nickname integer DEFAULT 7");
    EXPECT_EQ(ok("login", sign_in("ann", "pw"))["user"]["username"], "ann");
}

// A char(n) column reads back padded, yet the database compares it without the padding: the
// account it matched signs in.
TEST_F(AuthCommandsTest, LoginSignsInTheAccountTheDatabaseMatchedByAPaddedName) {
    const std::string id =
        ok("register", registration("ann", "ann@example.com", "pw"))["user"]["id"];
    const SchemaRestore restore{admin(), {"ALTER TABLE users ALTER COLUMN username TYPE text"}};
    exec("ALTER TABLE users ALTER COLUMN username TYPE char(12)");
    EXPECT_EQ(ok("login", sign_in("ann", "pw"))["user"]["id"], id);
}

struct CurrentUserCase {
    const char* name;
    bool valid_token;
    bool remove_account;
    const char* answer_text;         // the failure, or empty for success
    std::vector<std::string> lines;  // "{id}" stands for the account's id
};

void PrintTo(const CurrentUserCase& c, std::ostream* out) {
    *out << c.name;
}

class CurrentUserTest : public AuthCommandsTest,
                        public ::testing::WithParamInterface<CurrentUserCase> {};

// Every line is the same whatever the token, and none carries any run of its characters.
TEST_P(CurrentUserTest, WritesItsStepsWithoutTheToken) {
    const CurrentUserCase& c = GetParam();
    const Json registered = ok("register", registration("ann", "ann@example.com"));
    const std::string id = registered["user"]["id"];
    // BadToken uses a made-up token that must fail verification.
    const std::string token = c.valid_token ? registered["token"].get<std::string>()
                                            : "eyJhbGciOiJIUzI1NiJ9.not-a-payload";
    // The Removed case deletes the account after its token was issued.
    if (c.remove_account) exec("DELETE FROM users");

    ::testing::internal::CaptureStdout();
    CommandResult answer = app_.call("get_current_user", {{"token", token}});
    const std::string output = ::testing::internal::GetCapturedStdout();

    std::string expected;
    for (std::string line : c.lines) {
        // Only the first {id} of a line is replaced, and no case's line holds more than one.
        if (const auto at = line.find("{id}"); at != std::string::npos) line.replace(at, 4, id);
        expected += line + "\n";
    }
    EXPECT_EQ(output, expected);
    // Each six-character run of the token, at offsets 0, 1, 2 and so on, must be absent from the
    // output.
    for (std::size_t at = 0; at + 6 <= token.size(); ++at) {
        EXPECT_EQ(output.find(token.substr(at, 6)), std::string::npos) << token.substr(at, 6);
    }
    // An empty answer_text, whose first character is the terminating zero, means success.
    if (*c.answer_text) {
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(), c.answer_text);
    } else {
        ASSERT_TRUE(answer) << answer.error();
        // The current user is the same object register answered with.
        EXPECT_EQ(*answer, registered["user"]);
        EXPECT_EQ(keys_of(*answer), kUserKeys);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CurrentUserTest,
    ::testing::Values(CurrentUserCase{"Found",
                                      true,
                                      false,
                                      "",
                                      {"get_current_user called with token: ...",
                                       "JWT verified, user_id from claims.sub: {id}",
                                       "User found: ann (ann@example.com)"}},
                      CurrentUserCase{"Removed",
                                      true,
                                      true,
                                      "User not found",
                                      {"get_current_user called with token: ...",
                                       "JWT verified, user_id from claims.sub: {id}",
                                       "User not found for id: {id}"}},
                      CurrentUserCase{"BadToken",
                                      false,
                                      false,
                                      "JWT error: InvalidToken",
                                      {"get_current_user called with token: ...",
                                       "JWT verification failed: JWT error: InvalidToken"}}),
    [](const auto& param) { return std::string(param.param.name); });

TEST_F(AuthCommandsTest, NoAnswerCarriesThePassword) {
    const Json registered = ok("register", registration("ann", "ann@example.com", "pw of ann"));
    const std::string hash = query("SELECT password FROM users")[0].text("password").value();
    // The answers of register, login and get_current_user are checked as JSON text: none may
    // contain the word password, the plain password or its stored hash.
    for (const Json& answer : {registered, ok("login", sign_in("ann", "pw of ann")),
                               ok("get_current_user", {{"token", registered["token"]}})}) {
        const std::string text = answer.dump();
        EXPECT_EQ(text.find("password"), std::string::npos) << text;
        EXPECT_EQ(text.find("pw of ann"), std::string::npos) << text;
        EXPECT_EQ(text.find(hash), std::string::npos) << text;
    }
}

TEST_F(AuthCommandsTest, PasswordResetAnswersTheNoticeAndTouchesNothing) {
    ok("register", registration("ann", "ann@example.com", "pw"));
    const Json notice = {{"message", "Password reset feature coming soon"}};
    // Both reset commands answer the same notice, whatever their request holds.
    EXPECT_EQ(ok("forgot_password", {{"request", {{"email", ""}}}}), notice);
    EXPECT_EQ(ok("reset_password", {{"request", {{"token", "x"}, {"new_password", "new"}}}}),
              notice);
    // The old password still signs in, so nothing was changed.
    EXPECT_EQ(ok("login", sign_in("ann", "pw"))["user"]["username"], "ann");
    // A missing request is still an argument error.
    EXPECT_TRUE(refused("forgot_password", Json::object())
                    .starts_with("invalid args `request` for command `forgot_password`: "));
}

// A token is the unpadded Base64 of the header {"typ":"JWT","alg":"HS256"} (27 bytes), a dot,
// that of the claims {"sub":"user_xxxxxx","email":"…","exp":NNNNNNNNNN} (49 bytes beside the
// e-mail address's JSON text), a dot and that of the 32-byte signature.
std::size_t token_bytes(std::size_t email_json_bytes) {
    // The unpadded Base64 length is ceil(4n/3): 27 bytes give 36 characters and 32 give 43, so a
    // token is 81 characters plus the Base64 of the claims.
    const auto base64 = [](std::size_t bytes) { return (4 * bytes + 2) / 3; };
    return base64(27) + 1 + base64(49 + email_json_bytes) + 1 + base64(32);
}

// The longest JSON text of an e-mail address whose token stays within 8 KiB.
const std::size_t kLongestEmailJson = [] {
    // The loop grows while one more byte still fits. At 6034 bytes the claims are 6083 bytes,
    // their Base64 is 8111 characters and the token is exactly 8192; 6035 bytes would give 8193.
    std::size_t bytes = 0;
    while (token_bytes(bytes + 1) <= 8192) ++bytes;
    return bytes;
}();

// `controls` characters U+0001, each written \u0001 (six bytes) in the token, then ordinary
// ones up to `json_bytes` of JSON text.
std::string email_of(std::size_t controls, std::size_t json_bytes) {
    // json_bytes must be at least 6 × controls. For example, email_of(1000, 6034) gives 1000
    // control characters and 34 letters, which make 6034 bytes of JSON text.
    return std::string(controls, '\x01') + std::string(json_bytes - 6 * controls, 'a');
}

struct LongEmailCase {
    const char* name;
    std::string email;
    bool accepted;
};

void PrintTo(const LongEmailCase& c, std::ostream* out) {
    *out << c.name;
}

class LongEmailTest : public AuthCommandsTest,
                      public ::testing::WithParamInterface<LongEmailCase> {};

// An account is made only when its token can be: the longest that registers signs in, one byte
// more is refused before anything is stored.
TEST_P(LongEmailTest, RegistersOnlyAnAccountThatCanSignIn) {
    const LongEmailCase& c = GetParam();
    // A refused address must leave no row behind, so the length check runs before anything is
    // stored.
    CommandResult answer = app_.call("register", registration("ann", c.email, "pw"));
    if (!c.accepted) {
        ASSERT_FALSE(answer);
        EXPECT_EQ(answer.error(),
                  "JWT error: the e-mail address is too long: the token would be longer than "
                  "8192 bytes");
        EXPECT_EQ(count_rows("users"), 0);
        return;
    }
    ASSERT_TRUE(answer) << answer.error();
    // Each accepted address makes a token of exactly 8192 bytes, the limit itself.
    EXPECT_EQ(answer->at("token").get<std::string>().size(), token_bytes(kLongestEmailJson));
    // Both the user name and the address sign in, and each new token reads the address back
    // through get_current_user.
    for (const char* name : {"ann", c.email.c_str()}) {
        const Json signed_in = ok("login", sign_in(name, "pw"));
        EXPECT_EQ(signed_in["user"]["email"], c.email);
        EXPECT_EQ(ok("get_current_user", {{"token", signed_in["token"]}})["email"], c.email);
    }
}

// 7000 letters and 1200 control characters (7200 bytes of JSON text) both exceed 6034 bytes. Each
// Beyond case is one byte over the limit, one with ordinary letters and one with control
// characters.
INSTANTIATE_TEST_SUITE_P(
    Cases, LongEmailTest,
    ::testing::Values(
        LongEmailCase{"SevenThousandCharacters", std::string(7000, 'a'), false},
        LongEmailCase{"TwelveHundredControlCharacters", std::string(1200, '\x01'), false},
        LongEmailCase{"LongestOrdinary", email_of(0, kLongestEmailJson), true},
        LongEmailCase{"OneBeyondTheLongestOrdinary", email_of(0, kLongestEmailJson + 1), false},
        LongEmailCase{"LongestWithControlCharacters", email_of(1000, kLongestEmailJson), true},
        LongEmailCase{"OneBeyondTheLongestWithControlCharacters",
                      email_of(1000, kLongestEmailJson + 1), false}),
    [](const auto& param) { return std::string(param.param.name); });

// An account stored with an address too long for a token (by hand, or by an earlier program)
// checks the password, and is then refused without its sign-in being recorded.
TEST_F(AuthCommandsTest, LoginOfAnAccountWithoutAPossibleTokenStampsNothing) {
    for (const std::string& email :
         {std::string(7000, 'a'), std::string(1200, '\x01'), email_of(0, kLongestEmailJson + 1)}) {
        // Failures are labelled with each address's length.
        SCOPED_TRACE(email.size());
        // Clears the previous round's row, which has the same id and name.
        exec("DELETE FROM users");
        exec(
            "INSERT INTO users (id, email, username, password, is_verified, is_active) "
            "VALUES ('user_0a1b2c', $1, 'ann', $2, false, true)",
            {Param::text(email), Param::text(auth::hash_password("pw").value())});
        // A wrong password fails as usual, because the password is checked before the token is
        // made.
        EXPECT_EQ(refused("login", sign_in("ann", "wrong")), "Invalid credentials");
        EXPECT_EQ(refused("login", sign_in("ann", "pw")),
                  "JWT error: the token would be longer than 8192 bytes");
        // last_login_at stays null, so the token refusal comes before the sign-in is stamped.
        EXPECT_TRUE(
            query("SELECT last_login_at IS NULL AS never FROM users")[0].boolean("never").value());
    }
}

}  // namespace
}  // namespace wexo
