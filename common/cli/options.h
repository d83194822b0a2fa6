// The command-line reader that tovra, tovra-sim and lorvex share: a table of
// options, each a name and what follows it, read into the options given and
// the words that are no option. It knows nothing of what an option means:
// each program files the options by its own keys and words its own messages.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace t5::cmdline {

// What follows an option's name on the command line.
enum class takes : uint8_t { nothing, value, two_values };

struct option {
    std::string_view name;  // as written: "--port", "-o"
    takes what = takes::nothing;
    int key = 0;  // the program's own number for it; two names of one option share it
};

// An option as it was given, with its values (none, one or two).
struct given {
    const option *row = nullptr;
    std::vector<std::string> values;
};

struct parsed {
    std::vector<given> options;          // in command-line order
    std::vector<std::string> arguments;  // the words that are no option, in order
    int next = 0;                        // index of the first word not read

    bool has(int key) const { return last(key) != nullptr; }
    // The option with the key given last (a later one overrides), or null.
    const given *last(int key) const;
    // Its first value, or null.
    const std::string *value(int key) const;
};

enum class fault : uint8_t {
    none,
    unknown_option,   // a word that starts with '-' and is no option of the table
    missing_value,    // the command line ends before the option's values
    value_not_taken,  // "--name=value" for an option that takes no value
};

struct outcome {
    fault what = fault::none;
    std::string name;  // the option as written, without "=value"
    explicit operator bool() const { return what == fault::none; }
};

struct rules {
    // "--name=value" gives an option of one value its value.
    bool equals_form = true;
    // The first word that is no option ends the reading there (next is its
    // index): the program's own options before a command and its options.
    bool stop_at_argument = false;
    // An unknown option, and an option whose values the command line lacks,
    // stay words like the others, for a program whose toolkit reads options
    // of its own.
    bool lenient = false;
};

// Reads words[0..] by the table. An option is a word that starts with '-'
// and is longer than "-", other than a negative whole number the table does
// not name; the words after an option that takes values are
// its values whatever they look like. On a fault, out holds what was read
// before it.
outcome parse(std::span<const std::string> words, std::span<const option> table, parsed &out, const rules &r = {});
outcome parse(int argc, const char *const *argv, std::span<const option> table, parsed &out, const rules &r = {});

}  // namespace t5::cmdline
