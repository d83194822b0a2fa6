/*
 * Parses one --fault argument into the fault set. Text before the first colon is the name, and
 * text after it must be a non-negative decimal argument. Names are looked up in two tables of
 * member pointers: switches that take no argument and counted faults that need one. A match sets
 * that member and returns, so giving a fault again just overwrites it.
 */
#include "faults.h"

#include <charconv>

namespace tsim {

bool fault_set::add(const std::string &text, std::string &error)
{
    const auto colon = text.find(':');
    const std::string name = text.substr(0, colon);
    const bool has_arg = colon != std::string::npos;
    // Without a colon, arg stays -1 and has_arg is false, so the number check below is skipped.
    int arg = -1;
    if (has_arg) {
        const std::string a = text.substr(colon + 1);
        auto [end, ec] = std::from_chars(a.data(), a.data() + a.size(), arg);
        // The whole rest must be digits: "3x", an empty argument after the colon or a negative
        // value all fail, and from_chars also refuses a leading plus sign or an out-of-range
        // value.
        if (ec != std::errc() || end != a.data() + a.size() || arg < 0) {
            error = "fault " + name + ": \"" + a + "\" is not a number";
            return false;
        }
    }

    struct flag_fault {
        const char *name;
        bool fault_set::*flag;
    };
    static const flag_fault flags[] = {{"no-answer", &fault_set::no_answer},
                                       {"connect41", &fault_set::connect41},
                                       {"wrong-answer", &fault_set::wrong_answer},
                                       {"serv-erase-wrong", &fault_set::serv_erase_wrong},
                                       {"exit-after-connect", &fault_set::exit_after_connect},
                                       {"storage-head-sum", &fault_set::storage_head_sum},
                                       {"storage-entry-sum", &fault_set::storage_entry_sum},
                                       {"storage-entry-index", &fault_set::storage_entry_index},
                                       {"storage-entry-time", &fault_set::storage_entry_time}};
    struct counted_fault {
        const char *name;
        std::optional<int> fault_set::*value;
    };
    static const counted_fault counted[] = {{"bad-marker", &fault_set::bad_marker},
                                            {"bad-sum", &fault_set::bad_sum},
                                            {"silent", &fault_set::silent_from},
                                            {"erase-stall", &fault_set::erase_stall},
                                            {"descr-wrong", &fault_set::descr_wrong},
                                            {"exit-at", &fault_set::exit_at},
                                            {"curvals-silent", &fault_set::curvals_silent}};
    for (const auto &f : flags) {
        if (name != f.name)
            continue;
        if (has_arg) {
            error = "fault " + name + " takes no argument";
            return false;
        }
        // Pointer to member: sets the named bool of this set.
        this->*f.flag = true;
        return true;
    }
    for (const auto &f : counted) {
        if (name != f.name)
            continue;
        if (!has_arg) {
            error = "fault " + name + " needs a number: " + name + ":N";
            return false;
        }
        // The optional gains a value, so even an argument of 0 arms the fault.
        this->*f.value = arg;
        return true;
    }
    error = "unknown fault \"" + name + "\" (see --help)";
    return false;
}

}  // namespace tsim
