// Writing an archive configuration into a meter: the question, the erase
// polled while the caller keeps its window alive, the erase window's modes
// and stop flag, then the descriptors and the clock. Plain C++ over the
// library calls and two small interfaces, so the window and the command line
// write the same way and tests run it against a scripted library.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "tovracom.h"

namespace t5::archive {

// The library functions the write uses, bound by the caller.
struct write_calls {
    void (*set_port)(uint8_t port, uint16_t divisor) = nullptr;
    int32_t (*erase_arc)(uint8_t type, uint8_t *handle) = nullptr;
    bool (*comwork_finished)() = nullptr;
    bool (*comwork_ok)() = nullptr;
    uint8_t (*processed)() = nullptr;
    uint8_t (*svaz_state)() = nullptr;
    void (*break_obmen)() = nullptr;
    bool (*write_arcdescr)(uint8_t handle, const t5_arcdescr descr[3], bool *ok) = nullptr;
    void (*free_data)(uint8_t handle) = nullptr;
};

// The exchange state of a meter that is erasing.
inline constexpr uint8_t state_erasing = 13;

// The erase window's behaviour without its widgets: running or finished,
// and the stop flag it shares with the write.
class erase_window_state {
public:
    enum class mode : uint8_t { running, finished };

    // Running mode, stop flag cleared (button "STOP", hint "Stop erasing").
    void prepare()
    {
        mode_ = mode::running;
        stop_ = false;
    }
    // The STOP / OK button. Running: sets the stop flag and returns true,
    // the exchange is to be broken. Finished: returns false, the window is
    // to be closed.
    bool press()
    {
        if (mode_ == mode::finished)
            return false;
        stop_ = true;
        return true;
    }
    // Finished mode (button "OK", hint "Close window"); completed chooses
    // "Erase is finished" over "Erase is breaked".
    void finish(bool completed)
    {
        mode_ = mode::finished;
        completed_ = completed;
    }
    void set_stop() { stop_ = true; }

    mode current() const { return mode_; }
    bool completed() const { return completed_; }
    bool stop() const { return stop_; }
    // The window closes only once the stop flag is set.
    bool may_close() const { return stop_; }

    // Pool texts of the button caption (0: "OK"), its hint and the info
    // label of the finished window.
    int32_t button_text_id() const { return mode_ == mode::running ? 450 : 0; }
    int32_t hint_id() const { return mode_ == mode::running ? 451 : 454; }
    int32_t finished_text_id() const { return completed_ ? 452 : 453; }
    static constexpr int32_t progress_text_id = 307;  // "Processed: " before the percentage
    static constexpr int32_t caption_id = 455;

private:
    mode mode_ = mode::finished;
    bool stop_ = true;
    bool completed_ = false;
};

// What the write asks of the erase window.
class erase_window_ui {
public:
    virtual ~erase_window_ui() = default;
    virtual erase_window_state &state() = 0;
    // Prepares (running mode) and shows the window, not modally.
    virtual void open() = 0;
    // The progress bar's position, and "Processed: N%" with the bar at N.
    virtual int position() const = 0;
    virtual void show_progress(int percent) = 0;
    // Finished mode with its texts.
    virtual void finish(bool completed) = 0;
};

// What the write asks of whoever started it.
class write_ui {
public:
    virtual ~write_ui() = default;
    // Pool text 304 as a Yes/No question captioned pool text 305.
    virtual bool confirm() = 0;
    virtual void enable_write(bool on) = 0;
    // Switches the commutators when the device path is in use; false after
    // a failed switching (the write shows the message).
    virtual bool commutate() = 0;
    // A message box: pool text and fixed caption.
    virtual void message(int32_t text_id, std::string_view caption) = 0;
    // Lets the window live for a moment (events, painting, the STOP button).
    virtual void pump() = 0;
};

enum class write_outcome : uint8_t {
    declined,            // No to the question: nothing happened
    commutation_failed,  // "Error of commutation"
    erase_refused,       // the erase job did not start (306)
    erase_failed,        // no erase (308); nothing written
    stopped,             // the user stopped the erase; nothing written, no message
    driver_error,        // the descriptor write was refused (309)
    not_accepted,        // the meter did not take descriptors and clock (310)
    written,
};

// The whole write of the working configuration at the port and divisor
// given. The write button is enabled again and the erase handle released on
// every way out; an erase that fails or is stopped writes nothing. When the
// erase fails after its window appeared, the window is finished (as
// stopped) so that it can be closed.
write_outcome write_configuration(const write_calls &calls, const std::array<t5_arcdescr, 3> &working, uint8_t port,
                                  uint16_t divisor, write_ui &ui, erase_window_ui &window);

}  // namespace t5::archive
