// The configuration write against a scripted library: what is asked, shown,
// called and released, in order, for every way the write can end.
#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "arcwrite.h"

namespace {

using namespace t5::archive;

// Drives write_configuration through every outcome with fakes that log each library and UI call as
// a string in the active script, so each case compares the whole ordered event list.
// scripted_calls binds the library calls to the global run. fake_ui answers the confirmation and
// the commutation, and advances the script one step per pump. fake_window routes opening and
// finishing through a real erase_window_state. run must point to a live script during a write,
// because every fake reads it, and is cleared afterwards.
struct poll {
    uint8_t state;
    // Percentage that the progress window receives at this step.
    uint8_t processed;
};

// The library as one script: the erase job runs through `polls` (one step
// per pump of the window), then ends with `ok`.
struct script {
    // What erase_arc returns; any other value leaves the handle unset and ends the write before
    // any polling.
    int32_t erase_start = T5_START_OK;
    // One entry per pump; the job reports finished once step has passed the last entry.
    std::vector<poll> polls;
    bool ok = true;
    bool write_returns = true;
    bool accepted = true;
    // Advanced by fake_ui::pump; now() clamps it to the last poll, so reads after the end repeat
    // the final entry.
    size_t step = 0;
    std::vector<std::string> events;
    // Descriptor pointer the library received, compared with the caller's array to show it was
    // passed in place.
    const t5_arcdescr *written = nullptr;

    // With no polls the job reads as the idle entry, state 0 and 0 percent.
    const poll &now() const { return polls.empty() ? idle : polls[std::min(step, polls.size() - 1)]; }
    static constexpr poll idle {0, 0};
};
// The lambdas capture nothing and reach the current case's script only through this pointer.
script *run = nullptr;

write_calls scripted_calls()
{
    write_calls c;
    c.set_port = [](uint8_t port, uint16_t divisor) {
        run->events.push_back("port " + std::to_string(port) + " " + std::to_string(divisor));
    };
    c.erase_arc = [](uint8_t type, uint8_t *handle) {
        run->events.push_back("erase " + std::to_string(type));
        // A started erase hands out handle 7, which the later write and free events echo.
        if (run->erase_start == T5_START_OK)
            *handle = 7;
        return run->erase_start;
    };
    // Finished exactly when step is past the last poll, so four polls need four pumps.
    c.comwork_finished = [] { return run->step >= run->polls.size(); };
    c.comwork_ok = [] { return run->ok; };
    c.processed = [] { return run->now().processed; };
    c.svaz_state = [] { return run->now().state; };
    c.break_obmen = [] { run->events.push_back("break"); };
    // Logs the handle and keeps the pointer; the return value and the accepted flag are scripted
    // separately, so a driver error and a refusal by the meter can be told apart.
    c.write_arcdescr = [](uint8_t handle, const t5_arcdescr *d, bool *accepted) {
        run->events.push_back("write " + std::to_string(handle));
        run->written = d;
        *accepted = run->accepted;
        return run->write_returns;
    };
    c.free_data = [](uint8_t handle) { run->events.push_back("free " + std::to_string(handle)); };
    return c;
}

// Window double backed by a real erase_window_state, so the test can check the final mode and
// may_close after each write.
class fake_window : public erase_window_ui {
public:
    erase_window_state &state() override { return state_; }
    void open() override
    {
        // prepare puts the state into its running mode before the window is logged as open.
        state_.prepare();
        run->events.push_back("open");
    }
    int position() const override { return position_; }
    void show_progress(int percent) override
    {
        // Kept so that position() reports back the last percent shown.
        position_ = percent;
        run->events.push_back("progress " + std::to_string(percent));
    }
    void finish(bool completed) override
    {
        state_.finish(completed);
        run->events.push_back(std::string("finish ") + (completed ? "completed" : "stopped"));
    }

private:
    erase_window_state state_;
    int position_ = 0;
};

// UI double with fixed answers to the confirmation and the commutation; press_at is the pump step
// at which STOP is pressed, -1 for never.
class fake_ui : public write_ui {
public:
    fake_ui(bool yes, bool switched, int press_at, fake_window &w) : yes_(yes), switched_(switched), press_at_(press_at), w_(w)
    {
    }
    bool confirm() override
    {
        run->events.push_back("confirm");
        return yes_;
    }
    void enable_write(bool on) override
    {
        // Must end true in every case; the test checks it after each write.
        enabled = on;
        run->events.push_back(on ? "button on" : "button off");
    }
    bool commutate() override
    {
        run->events.push_back("commutate");
        return switched_;
    }
    void message(int32_t id, std::string_view caption) override
    {
        run->events.push_back("message " + std::to_string(id) + " " + std::string(caption));
    }
    void pump() override
    {
        // The STOP button pressed while the window lives: the window breaks
        // the exchange.
        if (static_cast<int>(run->step) == press_at_ && w_.state().press())
            scripted_calls().break_obmen();
        // The step advances only after the press check, so press_at names the poll current when
        // STOP is hit.
        ++run->step;
    }
    bool enabled = true;

private:
    bool yes_, switched_;
    int press_at_;
    fake_window &w_;
};

// One scenario: script settings, UI answers, the expected outcome and the exact event order;
// omitted fields keep the defaults of a successful write.
struct write_case {
    const char *name;
    bool yes = true;
    bool switched = true;
    int32_t erase_start = T5_START_OK;
    std::vector<poll> polls = {};
    bool ok = true;
    int press_at = -1;
    bool write_returns = true;
    bool accepted = true;
    write_outcome outcome;
    std::vector<std::string> events;
};

// Events shared by every case past the confirmation; "port 1 12" echoes the port and divisor
// passed to write_configuration.
const std::vector<std::string> started = {"confirm", "button off", "port 1 12", "commutate", "erase 4"};

std::vector<std::string> after_start(std::vector<std::string> rest)
{
    // Prefixes a case's remaining events with the shared start.
    std::vector<std::string> all = started;
    all.insert(all.end(), rest.begin(), rest.end());
    return all;
}

TEST(ConfigWrite, EveryWayOut)
{
    // A normal erase: two polls before progress, then 50 and 100 percent, ending with the script's
    // ok.
    const std::vector<poll> good = {{11, 0}, {13, 0}, {13, 50}, {13, 100}};
    // Once an erase has started, handle 7 is freed however the write ends; the stopped case shows
    // no error message, although its job also ends not ok.
    const write_case cases[] = {
        {.name = "declined", .yes = false, .outcome = write_outcome::declined, .events = {"confirm"}},
        {.name = "commutation fails",
         .switched = false,
         .outcome = write_outcome::commutation_failed,
         .events = {"confirm", "button off", "port 1 12", "commutate", "message 325 Error", "button on"}},
        {.name = "erase refused",
         .erase_start = T5_START_BUSY,
         .outcome = write_outcome::erase_refused,
         .events = after_start({"message 306 ERROR", "button on"})},
        {.name = "no answer, window never shown",
         .polls = {{1, 0}, {2, 0}},
         .ok = false,
         .outcome = write_outcome::erase_failed,
         .events = after_start({"message 308 ERROR", "free 7", "button on"})},
        {.name = "fails after the window appeared",
         .polls = {{1, 0}, {13, 0}, {13, 25}},
         .ok = false,
         .outcome = write_outcome::erase_failed,
         .events = after_start({"open", "progress 25", "progress 25", "finish stopped", "message 308 ERROR", "free 7",
                                "button on"})},
        {.name = "stopped by the user",
         .polls = {{13, 0}, {13, 12}, {13, 25}, {13, 37}, {13, 50}},
         .ok = false,
         .press_at = 2,
         .outcome = write_outcome::stopped,
         .events = after_start({"open", "progress 12", "progress 25", "break", "progress 37", "progress 37",
                                "finish stopped", "free 7", "button on"})},
        {.name = "written",
         .polls = good,
         .outcome = write_outcome::written,
         .events = after_start(
             {"open", "progress 50", "progress 100", "progress 100", "finish completed", "write 7", "free 7", "button on"})},
        {.name = "write refused by the driver",
         .polls = good,
         .write_returns = false,
         .outcome = write_outcome::driver_error,
         .events = after_start({"open", "progress 50", "progress 100", "progress 100", "finish completed", "write 7",
                                "message 309 ERROR", "free 7", "button on"})},
        {.name = "meter does not take it",
         .polls = good,
         .accepted = false,
         .outcome = write_outcome::not_accepted,
         .events = after_start({"open", "progress 50", "progress 100", "progress 100", "finish completed", "write 7",
                                "message 310 ERROR", "free 7", "button on"})},
    };
    // Only the address of this array is checked, against the pointer the library received.
    std::array<t5_arcdescr, 3> working {};
    working[1].period = 3600;
    for (const write_case &c : cases) {
        script s;
        s.erase_start = c.erase_start;
        s.polls = c.polls;
        s.ok = c.ok;
        s.write_returns = c.write_returns;
        s.accepted = c.accepted;
        // Set before the fakes are built and used, cleared after the checks.
        run = &s;
        fake_window w;
        fake_ui ui(c.yes, c.switched, c.press_at, w);
        EXPECT_EQ(write_configuration(scripted_calls(), working, 1, 12, ui, w), c.outcome) << c.name;
        EXPECT_EQ(s.events, c.events) << c.name;
        EXPECT_TRUE(ui.enabled) << c.name;
        // written stays null when no write was reached; when set, it must be the caller's array
        // itself.
        if (s.written) {
            EXPECT_EQ(s.written, working.data()) << c.name;
        }
        // Whatever happened, a window that was shown can be closed.
        if (std::find(s.events.begin(), s.events.end(), "open") != s.events.end()) {
            EXPECT_TRUE(w.state().may_close()) << c.name;
            // finish moves the state to finished whether the erase completed or was stopped.
            EXPECT_EQ(w.state().current(), erase_window_state::mode::finished) << c.name;
        }
        run = nullptr;
    }
}

TEST(EraseWindow, StopThenClose)
{
    // While running, press() reports that the exchange must be broken and afterwards allows
    // closing; after finish, press() returns false because the button only closes the window, and
    // the finished text id differs between stopped and completed runs.
    erase_window_state w;
    w.prepare();
    EXPECT_EQ(w.button_text_id(), 450);
    EXPECT_EQ(w.hint_id(), 451);
    EXPECT_FALSE(w.may_close()) << "a running erase keeps its window";
    EXPECT_TRUE(w.press()) << "STOP breaks the exchange";
    EXPECT_TRUE(w.may_close());
    w.finish(false);
    EXPECT_EQ(w.button_text_id(), 0);
    EXPECT_EQ(w.hint_id(), 454);
    EXPECT_EQ(w.finished_text_id(), 453);
    EXPECT_FALSE(w.press()) << "OK closes";
    // prepare starts a new run on the same object, so one state can serve the next erase.
    w.prepare();
    w.finish(true);
    EXPECT_EQ(w.finished_text_id(), 452);
}

}  // namespace
