#include "lib/dispatch.h"

#include <exception>
#include <functional>
#include <memory>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "args/arg_reader.h"
#include "auth/auth.h"
#include "common/command_result.h"
#include "database/database.h"
#include "lib/events.h"
#include "lib/recording_commands.h"
#include "mcp_auth/mcp_auth.h"
#include "notes/notes.h"
#include "tasks/tasks.h"

namespace wexo {
namespace {

struct CallContext {
    shell::AppHandle& app;
    std::string_view command;
    args::ArgReader args;
};

// The value of type T that the set-up keeps in managed state; `field` names it in the failure.
template <class T>
Result<std::shared_ptr<T>> managed(const CallContext& call, std::string_view field) {
    auto value = call.app.state().get<T>();
    if (!value) {
        return failure("state not managed for field `" + std::string(field) + "` on command `" +
                       std::string(call.command) +
                       "`. You must call `.manage()` before using this command");
    }
    return value;
}

// Argument sources, read in the order a command lists them.
struct Db {
    Result<std::shared_ptr<DatabasePool>> read(const CallContext& call) const {
        return managed<DatabasePool>(call, "db");
    }
};

struct Signer {
    Result<std::shared_ptr<auth::TokenSigner>> read(const CallContext& call) const {
        return managed<auth::TokenSigner>(call, "signer");
    }
};

struct Cipher {
    Result<std::shared_ptr<mcp_auth::TokenCipher>> read(const CallContext& call) const {
        return managed<mcp_auth::TokenCipher>(call, "cipher");
    }
};

struct Github {
    Result<std::shared_ptr<mcp_auth::GithubApi>> read(const CallContext& call) const {
        return managed<mcp_auth::GithubApi>(call, "github");
    }
};

struct App {
    Result<std::reference_wrapper<shell::AppHandle>> read(const CallContext& call) const {
        return std::ref(call.app);
    }
};

struct Text {
    std::string_view key;
    Result<std::string> read(const CallContext& call) const { return call.args.text(key); }
};

struct OptionalText {
    std::string_view key;
    Result<std::optional<std::string>> read(const CallContext& call) const {
        return call.args.optional_text(key);
    }
};

struct I32 {
    std::string_view key;
    Result<std::int32_t> read(const CallContext& call) const { return call.args.i32(key); }
};

template <class T>
struct Request {
    std::string_view key;
    Result<T> read(const CallContext& call) const { return call.args.request<T>(key); }
};

struct Updates {
    std::string_view key;
    Result<std::vector<TaskPositionUpdate>> read(const CallContext& call) const {
        return call.args.position_updates(key);
    }
};

// The session's two halves, read where the command lists them. Once every argument is read, the
// token must be valid under the managed signer and name the user; the body then sees only the
// verified user id.
struct SessionToken {
    std::string text;
};

struct ClaimedUser {
    std::string id;
};

struct Token {
    Result<SessionToken> read(const CallContext& call) const {
        auto text = call.args.text("token");
        if (!text) return failure(std::move(text).error());
        return SessionToken{std::move(*text)};
    }
};

struct UserId {
    Result<ClaimedUser> read(const CallContext& call) const {
        auto id = call.args.text("userId");
        if (!id) return failure(std::move(id).error());
        return ClaimedUser{std::move(*id)};
    }
};

template <class Values>
constexpr bool kSigned = false;
template <class... Values>
constexpr bool kSigned<std::tuple<Values...>> = (std::is_same_v<Values, SessionToken> || ...);

template <class Values>
Status<> check_session(const CallContext& call, const Values& values) {
    if constexpr (kSigned<Values>) {
        auto signer = Signer{}.read(call);
        if (!signer) return failure(std::move(signer).error());
        return (*signer)->check_session(std::get<SessionToken>(values).text,
                                        std::get<ClaimedUser>(values).id);
    } else {
        return Ok{};
    }
}

// What the body is handed for each value read.
template <class T>
std::tuple<T&> pass(std::shared_ptr<T>& shared) {
    return {*shared};
}

template <class T>
std::tuple<T&> pass(T& value) {
    return {value};
}

std::tuple<> pass(SessionToken&) {
    return {};
}

std::tuple<const std::string&> pass(ClaimedUser& user) {
    return {user.id};
}

// Hands the values read to `run` once the session, if any, is checked.
template <class Run, class Values>
void read_then_run(const CallContext& call, const Answer& answer, const Run& run, Values values) {
    if (auto session = check_session(call, values); !session) {
        return answer(failure(session.error()));
    }
    auto passed = std::apply([](auto&... value) { return std::tuple_cat(pass(value)...); }, values);
    std::apply(run, passed);
}

// Reads one argument after the other; the first that fails ends the call unrun.
template <class Run, class Values, class Source, class... Rest>
void read_then_run(const CallContext& call, const Answer& answer, const Run& run, Values values,
                   const Source& source, const Rest&... rest) {
    auto value = source.read(call);
    if (!value) return answer(failure(std::move(value).error()));
    read_then_run(call, answer, run,
                  std::tuple_cat(std::move(values), std::make_tuple(std::move(*value))), rest...);
}

using Runner = std::function<void(const CallContext&, const Answer&)>;

constexpr std::string_view kRecorderLane = "recorder";
constexpr std::string_view kDatabaseLane = "database";
// Database calls beyond those the pool's connections serve that may hold a thread while they
// wait for one; the rest wait in the lane's queue, holding none.
constexpr std::size_t kDatabaseWaiters = 3;

// Where a command runs: at once on the calling thread, or as a task in a lane. Database
// commands have a lane of their own, so that calls waiting for a connection never hold the
// threads of the others, and so has the recorder, which never waits behind any other call.
enum class Where { CallingThread, General, Database, Recorder };

struct Routed {
    Runner run;
    Where where;
};

template <class... Sources>
constexpr Where kTaskLane = (std::is_same_v<Sources, Db> || ...) ? Where::Database : Where::General;

template <class Body, class... Sources>
Runner answering(Body body, Sources... sources) {
    return [body, sources...](const CallContext& call, const Answer& answer) {
        const auto run = [&](auto&... value) { answer(body(value...)); };
        read_then_run(call, answer, run, std::tuple<>(), sources...);
    };
}

// A body that yields its answer.
template <class Body, class... Sources>
Routed command(Body body, Sources... sources) {
    return {answering(body, sources...), kTaskLane<Sources...>};
}

// A body of the recorder's, in its lane.
template <class Body, class... Sources>
Routed recorder(Body body, Sources... sources) {
    return {answering(body, sources...), Where::Recorder};
}

// A body answered on the calling thread.
template <class Body, class... Sources>
Routed at_once(Body body, Sources... sources) {
    return {answering(body, sources...), Where::CallingThread};
}

// A body that is handed the answer and gives it later, from any thread; it holds no worker
// while it waits.
template <class Body, class... Sources>
Routed answered_later(Body body, Sources... sources) {
    return {[body, sources...](const CallContext& call, const Answer& answer) {
                const auto run = [&](auto&... value) { body(value..., answer); };
                read_then_run(call, answer, run, std::tuple<>(), sources...);
            },
            Where::General};
}

std::string_view lane(Where where) {
    switch (where) {
        case Where::Database:
            return kDatabaseLane;
        case Where::Recorder:
            return kRecorderLane;
        default:
            return {};
    }
}

CommandResult greet(const std::string& name) {
    return Json("Hello, " + name + "! You've been greeted from C++!");
}

struct Command {
    std::string_view name;
    Routed routed;
};

// The application's commands in the order their names are compared.
const std::vector<Command>& commands() {
    static const std::vector<Command> kCommands = {
        {"greet", at_once(greet, Text{"name"})},
        {"login", command(auth::login, Db{}, Signer{}, Request<LoginRequest>{"request"})},
        {"register",
         command(auth::register_user, Db{}, Signer{}, Request<RegisterRequest>{"request"})},
        {"get_note", command(notes::get_note, Db{}, Token{}, I32{"noteId"}, UserId{})},
        {"get_notes", command(notes::get_notes, Db{}, Token{}, UserId{})},
        {"get_tasks", command(tasks::get_tasks, Db{}, Token{}, UserId{})},
        {"create_note", command(notes::create_note, Db{}, Token{}, UserId{},
                                Request<CreateNoteRequest>{"request"})},
        {"update_note", command(notes::update_note, Db{}, Token{}, UserId{},
                                Request<UpdateNoteRequest>{"request"})},
        {"delete_note", command(notes::delete_note, Db{}, Token{}, I32{"noteId"}, UserId{})},
        {"create_task", command(tasks::create_task, Db{}, Token{}, UserId{},
                                Request<CreateTaskRequest>{"request"})},
        {"update_task", command(tasks::update_task, Db{}, Token{}, UserId{},
                                Request<UpdateTaskRequest>{"request"})},
        {"delete_task", command(tasks::delete_task, Db{}, Token{}, I32{"taskId"}, UserId{})},
        {"is_recording", recorder(is_recording)},
        {"reset_password",
         command(auth::reset_password, Db{}, Request<ResetPasswordRequest>{"request"})},
        {"forgot_password",
         command(auth::forgot_password, Db{}, Request<ForgotPasswordRequest>{"request"})},
        {"toggle_favorite",
         command(notes::toggle_favorite, Db{}, Token{}, I32{"noteId"}, UserId{})},
        {"read_audio_file", command(read_audio_file, Text{"path"})},
        {"get_current_user", command(auth::get_current_user, Db{}, Signer{}, Text{"token"})},
        {"clear_column_tasks",
         command(tasks::clear_column_tasks, Db{}, Token{}, UserId{}, Text{"status"})},
        {"get_mcp_connection",
         command(mcp_auth::get_mcp_connection, Db{}, Token{}, UserId{}, Text{"provider"})},
        {"get_mcp_connections", command(mcp_auth::get_mcp_connections, Db{}, Token{}, UserId{})},
        {"test_mcp_connection", answered_later(mcp_auth::test_mcp_connection, Db{}, Github{},
                                               Text{"provider"}, Text{"accessToken"})},
        {"notify_note_created", command(notify_note_created, App{}, Text{"noteTitle"})},
        {"update_task_positions",
         command(tasks::update_task_positions, Db{}, Token{}, UserId{}, Updates{"updates"})},
        {"create_mcp_connection", command(mcp_auth::create_mcp_connection, Db{}, Cipher{}, Token{},
                                          UserId{}, Request<CreateMcpAuthRequest>{"request"})},
        {"update_mcp_connection",
         command(mcp_auth::update_mcp_connection, Db{}, Cipher{}, Token{}, UserId{},
                 Text{"provider"}, Request<UpdateMcpAuthRequest>{"request"})},
        {"delete_mcp_connection",
         command(mcp_auth::delete_mcp_connection, Db{}, Token{}, UserId{}, Text{"provider"})},
        {"toggle_task_completion",
         command(tasks::toggle_task_completion, Db{}, Token{}, I32{"taskId"}, UserId{})},
        {"stop_desktop_recording", recorder(stop_desktop_recording, OptionalText{"outputPath"})},
        {"pause_desktop_recording", recorder(pause_desktop_recording, OptionalText{"outputPath"})},
        {"resume_desktop_recording",
         recorder(resume_desktop_recording, OptionalText{"outputPath"})},
        {"get_recording_path", recorder(get_recording_path)},
        {"start_desktop_recording", recorder(start_desktop_recording, Text{"outputPath"})},
        {"notify_recording_started", command(notify_recording_started, App{}, Text{"noteTitle"})},
    };
    return kCommands;
}

// A body that throws has a programming error, yet its call must still be answered: the page's
// promise would otherwise stay open for good.
void run(const Command& command, shell::AppHandle& app, const shell::InvokeCall& call) {
    const Answer answer = [responder = call.responder](CommandResult result) {
        if (result) {
            responder->resolve(std::move(*result));
        } else {
            responder->reject(std::move(result).error());
        }
    };
    const CallArrival arrival(call.received);
    try {
        command.routed.run({app, call.command, args::ArgReader(call.command, call.payload)},
                           answer);
    } catch (const std::exception& error) {
        answer(failure("Command " + call.command + " failed: " + error.what()));
    } catch (...) {
        answer(failure("Command " + call.command + " failed: unknown exception"));
    }
}

}  // namespace

std::vector<shell::LaneSize> command_lanes() {
    return {{std::string(kRecorderLane), 1},
            {std::string(kDatabaseLane), PoolOptions{}.max_connections + kDatabaseWaiters}};
}

bool dispatch_command(shell::AppHandle& app, shell::InvokeCall call) {
    for (const auto& command : commands()) {
        if (command.name != call.command) continue;
        if (command.routed.where == Where::CallingThread) {
            run(command, app, call);
            return true;
        }
        app.spawn(lane(command.routed.where),
                  [&command, &app, call = std::move(call)] { run(command, app, call); });
        return true;
    }
    return false;
}

}  // namespace wexo
