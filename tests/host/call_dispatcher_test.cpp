// The host core's calls and events with a stand-in for the window's thread: wakes are recorded,
// and the test thread plays the window's thread by calling run_pending().

#include "src/host/call_dispatcher.h"
#include "src/host/page_call.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// Generous: the limit only turns a hang into a failure on a busy machine.
constexpr auto kPatience = 60s;

// A flag one thread raises and another waits for.
class Signal {
public:
    void raise() {
        std::lock_guard lock(m_mutex);
        m_raised = true;
        m_changed.notify_all();
    }
    bool wait() {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, kPatience, [this] { return m_raised; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_raised = false;
};

// What the page received, in order: "answer:<outcome>:<text>" and "event:<name>:<payload>".
struct PageRecord {
    std::vector<std::string> received;

    CallDispatcher::Answer answer() {
        return [this](const BridgeAnswer& answer) {
            const char* outcome =
                answer.outcome == BridgeAnswer::Outcome::resolved ? "resolved" : "rejected";
            received.push_back(std::string("answer:") + outcome + ":" + answer.text);
        };
    }
};

// The window's thread as the dispatcher sees it: events go to the page record, and wakes are
// counted for the test thread to answer.
class FakeWindow final : public WindowThread {
public:
    explicit FakeWindow(PageRecord& page) : m_page(page) {}

    void deliver_event(const std::string& name, const std::string& payload_json) override {
        m_page.received.push_back("event:" + name + ":" + payload_json);
    }
    void wake() override {
        std::lock_guard lock(m_mutex);
        ++m_wakes;
        m_woken.notify_all();
    }

    // Waits for a wake the test has not yet answered.
    bool wait_for_wake() {
        std::unique_lock lock(m_mutex);
        if (!m_woken.wait_for(lock, kPatience, [this] { return m_wakes > m_answered; })) {
            return false;
        }
        m_answered = m_wakes;
        return true;
    }

private:
    PageRecord& m_page;
    std::mutex m_mutex;
    std::condition_variable m_woken;
    int m_wakes = 0;
    int m_answered = 0;
};

class CallDispatcherTest : public ::testing::Test, public AppHandle {
protected:
    CallDispatcherTest() {
        m_dispatcher = CallDispatcher::create(
            [this](std::string_view command, std::string_view args_json, AppHandle&)
                -> Described<PreparedCommand> { return prepare(command, args_json); },
            m_window);
    }

    void emit(std::string_view event, std::string payload_json) override {
        m_dispatcher->emit(event, std::move(payload_json));
    }
    void request_exit(int /*status*/) override {}

    // The service's decoder: "echo" answers with its arguments, "refuse" is refused, and
    // "blocked" emits one event and waits for `release` before answering.
    Described<PreparedCommand> prepare(std::string_view command, std::string_view args_json) {
        ++prepared;
        if (command == "echo") {
            return PreparedCommand([args = std::string(args_json), this] {
                worker_thread = std::this_thread::get_id();
                return BridgeAnswer::resolved(args);
            });
        }
        if (command == "blocked") {
            return PreparedCommand([this] {
                emit("install-progress", R"({"done":1})");
                started.raise();
                release.wait();
                return BridgeAnswer::resolved("true");
            });
        }
        return fail("The launcher does not know the command " + std::string(command) + ".");
    }

    void submit(const json& message) { m_dispatcher->submit(message, page.answer(), *this); }

    // Submits a call whose answer can be watched: the handle expires once the dispatcher has let
    // go of the answer, whether it was given or dropped (a host releases its reply with it).
    std::weak_ptr<int> submit_watched(const json& message) {
        auto handle = std::make_shared<int>(0);
        std::weak_ptr<int> watch = handle;
        m_dispatcher->submit(
            message,
            [handle = std::move(handle), answer = page.answer()](const BridgeAnswer& result) {
                answer(result);
            },
            *this);
        return watch;
    }

    // Waits for a wake the test has not yet answered, then runs what waits, as the window's
    // thread would.
    void run_after_wake() {
        ASSERT_TRUE(m_window->wait_for_wake()) << "the window's thread was never woken";
        m_dispatcher->run_pending();
    }

    PageRecord page;
    std::shared_ptr<FakeWindow> m_window = std::make_shared<FakeWindow>(page);
    std::shared_ptr<CallDispatcher> m_dispatcher;
    int prepared = 0;
    std::thread::id worker_thread;
    Signal started;
    Signal release;
};

TEST_F(CallDispatcherTest, AnswersACallFromAWorkerOnTheWindowsThread) {
    submit({{"command", "echo"}, {"args", {{"product", "gaming-hub"}}}});
    EXPECT_TRUE(page.received.empty()) << "answered before the work ran";
    run_after_wake();
    EXPECT_EQ(page.received,
              std::vector<std::string>{R"(answer:resolved:{"product":"gaming-hub"})"});
    EXPECT_NE(worker_thread, std::this_thread::get_id()) << "the work ran on the window's thread";
}

TEST_F(CallDispatcherTest, RefusesAtOnceWhatIsNotACallOrIsRefused) {
    const std::string unreadable = "answer:rejected:" + std::string(kUnreadableCall);
    const struct {
        const char* what;
        json message;
        std::string answer;
        int prepared;
    } cases[] = {
        {"not an object", json::array({"echo"}), unreadable, 0},
        {"no command", {{"args", json::object()}}, unreadable, 0},
        {"a numeric command", {{"command", 7}, {"args", json::object()}}, unreadable, 0},
        {"a null command", {{"command", nullptr}}, unreadable, 0},
        {"an unknown command",
         {{"command", "format_disk"}, {"args", json::object()}},
         "answer:rejected:The launcher does not know the command format_disk.",
         1},
    };
    for (const auto& c : cases) {
        page.received.clear();
        prepared = 0;
        submit(c.message);
        EXPECT_EQ(page.received, std::vector<std::string>{c.answer}) << c.what;
        EXPECT_EQ(prepared, c.prepared) << c.what;
    }
}

TEST(PageCall, ReadsArgumentsAsTheServiceExpectsThem) {
    const struct {
        json message;
        std::string args_json;
    } cases[] = {
        {{{"command", "echo"}, {"args", {{"b", 1}, {"a", "x"}}}}, R"({"a":"x","b":1})"},
        {{{"command", "echo"}}, "null"},
        // A transport's own fields stay with the transport.
        {{{"id", 4}, {"command", "echo"}, {"args", json::object()}}, "{}"},
    };
    for (const auto& c : cases) {
        auto call = read_page_call(c.message);
        ASSERT_TRUE(call) << c.message.dump();
        EXPECT_EQ(call->command, "echo");
        EXPECT_EQ(call->args_json, c.args_json) << c.message.dump();
    }
}

TEST_F(CallDispatcherTest, DeliversEventsAndAnswersInTheOrderTheyHappened) {
    submit({{"command", "blocked"}, {"args", json::object()}});
    ASSERT_TRUE(started.wait());
    emit("products-changed", "{}");
    release.raise();
    // The event from the worker, the one from here, then the answer; however the wakes fell.
    while (page.received.size() < 3) {
        run_after_wake();
    }
    EXPECT_EQ(page.received,
              (std::vector<std::string>{R"(event:install-progress:{"done":1})",
                                        "event:products-changed:{}", "answer:resolved:true"}));
}

TEST_F(CallDispatcherTest, DropsAnAnswerMeantForAnEarlierPageLoad) {
    m_dispatcher->page_load_started();
    auto old_call = submit_watched({{"command", "blocked"}, {"args", json::object()}});
    ASSERT_TRUE(started.wait());
    m_dispatcher->page_load_started(); // a reload while the call runs
    release.raise();
    while (!old_call.expired()) {
        run_after_wake();
    }
    // Events still reach the page that is there now; the old call's answer does not.
    EXPECT_EQ(page.received, std::vector<std::string>{R"(event:install-progress:{"done":1})"});

    auto new_call = submit_watched({{"command", "echo"}, {"args", json::object()}});
    while (!new_call.expired()) {
        run_after_wake();
    }
    EXPECT_EQ(page.received.back(), "answer:resolved:{}") << "the new page's call";
}

TEST_F(CallDispatcherTest, AnswersNothingOnceTheWindowIsClosed) {
    auto answer_handle = submit_watched({{"command", "blocked"}, {"args", json::object()}});
    ASSERT_TRUE(started.wait());
    m_dispatcher->close();
    release.raise();
    // The worker lets go of the answer (a host releases its reply handle with it) and ends.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (!answer_handle.expired() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(answer_handle.expired()) << "the answer was kept after the window closed";
    emit("install-progress", "{}");
    submit({{"command", "echo"}, {"args", json::object()}});
    m_dispatcher->run_pending();
    EXPECT_TRUE(page.received.empty());
}

} // namespace
} // namespace velmora
