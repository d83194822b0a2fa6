// The configuration write: question, port, commutation, erase polled with
// its window, descriptors and clock.
#include "arcwrite.h"

namespace t5::archive {

namespace {

constexpr uint8_t no_handle = 200;

// Releases the erase handle and enables the write button on every way out.
class write_guard {
public:
    write_guard(const write_calls &calls, write_ui &ui) : calls_(calls), ui_(ui) {}
    ~write_guard()
    {
        if (handle != no_handle && calls_.free_data)
            calls_.free_data(handle);
        ui_.enable_write(true);
    }
    write_guard(const write_guard &) = delete;
    write_guard &operator=(const write_guard &) = delete;

    uint8_t handle = no_handle;

private:
    const write_calls &calls_;
    write_ui &ui_;
};

}  // namespace

write_outcome write_configuration(const write_calls &calls, const std::array<t5_arcdescr, 3> &working, uint8_t port,
                                  uint16_t divisor, write_ui &ui, erase_window_ui &window)
{
    if (!ui.confirm())
        return write_outcome::declined;
    ui.enable_write(false);
    write_guard guard(calls, ui);
    calls.set_port(port, divisor);
    if (!ui.commutate()) {
        ui.message(325, "Error");
        return write_outcome::commutation_failed;
    }

    uint8_t handle = no_handle;
    if (calls.erase_arc(T5_TYPE_STATD2, &handle) != T5_START_OK) {
        ui.message(306, "ERROR");
        return write_outcome::erase_refused;
    }
    guard.handle = handle;

    erase_window_state &stop = window.state();
    stop.prepare();  // clears the stop flag for this run
    bool shown = false;
    while (!calls.comwork_finished()) {
        if (!shown && calls.svaz_state() == state_erasing) {
            window.open();
            shown = true;
        }
        const int p = calls.processed();
        if (shown && p != window.position())
            window.show_progress(p);
        if (stop.stop())
            break;
        ui.pump();
    }
    if (shown)
        window.show_progress(calls.processed());
    ui.pump();

    const bool stopped = stop.stop();
    if (!calls.comwork_ok() && !stopped) {
        if (shown) {
            // A window left running could not be closed but by its STOP
            // button; finished, its OK closes it.
            window.finish(false);
            stop.set_stop();
        }
        ui.message(308, "ERROR");
        return write_outcome::erase_failed;
    }
    if (shown)
        window.finish(!stopped);
    stop.set_stop();  // the window may close now
    if (stopped)
        return write_outcome::stopped;

    bool accepted = false;
    if (!calls.write_arcdescr(handle, working.data(), &accepted)) {
        ui.message(309, "ERROR");
        return write_outcome::driver_error;
    }
    if (!accepted) {
        ui.message(310, "ERROR");
        return write_outcome::not_accepted;
    }
    return write_outcome::written;
}

}  // namespace t5::archive
