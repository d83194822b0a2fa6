// The window's side of the meter history.
#include "history_keeping.h"

#include <ctime>

#include "capture.h"
#include "history.h"
#include "registry/registry.h"

namespace t5::shell {

namespace {

constexpr const char *user_key = "Software\\Tovra\\unit_42\\Vamilor\\History";
constexpr const char *keep_value = "keep";

}  // namespace

bool keep_history_enabled()
{
    t5::registry::key k;
    // The key is opened without creating it; if it is not there, the user never turned keeping
    // off, so it counts as on.
    if (!k.open(t5::registry::hive::current_user, user_key, false))
        return true;
    // A missing value also counts as on, and any non-zero number means on.
    return k.read_integer(keep_value).value_or(1) != 0;
}

bool set_keep_history_enabled(bool on)
{
    t5::registry::key k;
    // Opening with true allows the key to be created; the result is false if either the opening or
    // the write fails.
    return k.open(t5::registry::hive::current_user, user_key, true) && k.write_integer(keep_value, on ? 1 : 0);
}

std::string add_to_history(const library_table &lib, uint8_t handle, const std::string &source)
{
    // Only the reader functions that capture uses are copied from the bound table.
    t5::history::capture_calls calls;
    calls.data_image = lib.data_image;
    calls.data_type = lib.data_type;
    calls.statd2_getparams = lib.getparams;
    calls.statd2_getarcdescr = lib.getarcdescr;
    calls.statd2_getusedrecs = lib.getusedrecs;
    calls.statd2_getarcrec = lib.getarcrec;
    calls.statd2_getarc_serial = lib.getarc_serial;
    try {
        // The capture is stamped with the current system time.
        const t5::history::download d = t5::history::capture(calls, handle, source, std::time(nullptr));
        t5::history::open_store(t5::history::default_location())->add(d);
        return {};
    } catch (const std::exception &e) {
        return t5::history::without_password(e.what());
    }
}

}  // namespace t5::shell
