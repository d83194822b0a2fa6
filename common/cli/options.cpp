/*
 * Reads command-line words against a table of options into a parsed record: the options given,
 * each with its values, in order, and the words that are no option. The words are read once from
 * left to right, and each becomes an argument, an option followed by zero to two values, or a
 * fault, as the rules decide. The key lookups scan from the back, so an option given twice counts
 * by its later copy. The argc/argv form copies the words into strings and reads them the same way.
 */
#include "cli/options.h"

namespace t5::cmdline {

const given *parsed::last(int key) const
{
    // The scan runs from the end, so for "--port a --port b" the result is the entry holding "b".
    for (auto it = options.rbegin(); it != options.rend(); ++it)
        if (it->row->key == key)
            return &*it;
    return nullptr;
}

const std::string *parsed::value(int key) const
{
    // Null both when the option is absent and when it was given with no values.
    const given *g = last(key);
    return g && !g->values.empty() ? &g->values.front() : nullptr;
}

namespace {

const option *find(std::span<const option> table, std::string_view name)
{
    // An exact, first-match comparison of the whole name: "--port=5" is split before it is looked
    // up.
    for (const option &o : table)
        if (o.name == name)
            return &o;
    return nullptr;
}

// "-1": a number, not an option (a meter without a serial number is -1).
bool is_negative_number(const std::string &word)
{
    // "-12" passes; "-" and "-1a" do not.
    return word.size() >= 2 && word[0] == '-' &&
           word.find_first_not_of("0123456789", 1) == std::string::npos;
}

}  // namespace

outcome parse(std::span<const std::string> words, std::span<const option> table, parsed &out, const rules &r)
{
    const size_t n = words.size();
    for (size_t i = 0; i < n; ++i) {
        const std::string &word = words[i];
        // Set before the word is read, so a stop or fault leaves next at the word that caused it.
        out.next = static_cast<int>(i);
        if (word.size() < 2 || word[0] != '-' || (is_negative_number(word) && !find(table, word))) {
            if (r.stop_at_argument)
                return {};
            out.arguments.push_back(word);
            continue;
        }
        std::string_view name = word;
        std::string inline_value;
        bool has_inline = false;
        // Only a word starting with "--" is split at '='; "-o=x" is looked up whole and is unknown
        // unless the table names it.
        if (const size_t eq = word.find('='); r.equals_form && word.starts_with("--") && eq != std::string::npos) {
            name = std::string_view(word).substr(0, eq);
            inline_value = word.substr(eq + 1);
            has_inline = true;
        }
        const option *row = find(table, name);
        if (!row) {
            if (r.lenient) {
                out.arguments.push_back(word);
                continue;
            }
            return {fault::unknown_option, std::string(name)};
        }
        given g {row, {}};
        size_t count = row->what == takes::nothing ? 0 : row->what == takes::value ? 1 : 2;
        if (has_inline) {
            if (count == 0)
                return {fault::value_not_taken, std::string(name)};
            // For an option of two values the inline value is the first, and count falls from 2 to
            // 1.
            g.values.push_back(inline_value);  // the first value; a second is the next word
            --count;
        }
        // For example, with 3 words and "--port" at index 2 taking one value, 2 + 1 >= 3, so its
        // value is missing.
        if (i + count >= n) {
            if (r.lenient) {
                out.arguments.push_back(word);
                continue;
            }
            return {fault::missing_value, std::string(name)};
        }
        for (size_t k = 0; k < count; ++k)
            g.values.push_back(words[++i]);
        out.options.push_back(std::move(g));
    }
    // Reached only when every word was read; the stop and fault paths leave next at their word.
    out.next = static_cast<int>(n);
    return {};
}

outcome parse(int argc, const char *const *argv, std::span<const option> table, parsed &out, const rules &r)
{
    // A negative argc reads as no words.
    const std::vector<std::string> words(argv, argv + (argc > 0 ? argc : 0));
    return parse(words, table, out, r);
}

}  // namespace t5::cmdline
