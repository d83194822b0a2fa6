// Text ids as the sources ask for them: the string pools' tests read the
// programs' own sources (under TOVRA_SOURCE_DIR) and collect every id a
// program passes to a pool accessor, so that an id asked for but missing
// from a pool fails a test rather than showing an empty caption.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace source_ids {

// The text with comments and the contents of string and character literals
// blanked (kept as "" and ''), line breaks kept, so that what remains is
// code and line numbers still hold.
inline std::string code_only(const std::string &text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            while (i < text.size() && text[i] != '\n')
                ++i;
            if (i < text.size())
                out += '\n';
        } else if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            for (i += 2; i + 1 < text.size() && !(text[i] == '*' && text[i + 1] == '/'); ++i)
                if (text[i] == '\n')
                    out += '\n';
            ++i;
        } else if (c == '"' || c == '\'') {
            out += c;
            for (++i; i < text.size() && text[i] != c; ++i) {
                if (text[i] == '\\')
                    ++i;
                else if (text[i] == '\n')
                    out += '\n';
            }
            out += c;
        } else {
            out += c;
        }
    }
    return out;
}

// Where an id was asked for, for the failure message.
using places = std::map<int32_t, std::string>;

inline void note(places &found, int32_t id, const std::string &file, const std::string &code, size_t at)
{
    const auto line = 1 + std::count(code.begin(), code.begin() + static_cast<long>(at), '\n');
    found.emplace(id, file + ":" + std::to_string(line));
}

// Ids in one file's code (see code_only). An id is an integer literal of at
// least `lowest` that stands
//  - among the arguments of a call of one of `accessors` (text(122),
//    notify(316, ...), pool_qtext(loc, 200 + m): the base 200), or
//  - after the object name in a row of a table of controls:
//    {control<&form::askbutton>, "askbutton", 122, 123} (caption, hint).
inline void scan_code(const std::string &code, const std::string &file, const std::vector<std::string> &accessors,
                      int32_t lowest, places &found)
{
    std::string names;
    for (const std::string &a : accessors)
        names += (names.empty() ? "" : "|") + a;
    const std::regex call("\\b(" + names + ")\\s*\\(");
    const std::regex number("(^|[^\\w.])(\\d+)(?![\\w.])");
    for (auto m = std::sregex_iterator(code.begin(), code.end(), call); m != std::sregex_iterator(); ++m) {
        // The arguments, up to the matching parenthesis.
        const size_t open = static_cast<size_t>(m->position(0) + m->length(0));
        size_t close = open;
        for (int depth = 1; close < code.size() && depth > 0; ++close)
            depth += code[close] == '(' ? 1 : code[close] == ')' ? -1 : 0;
        const std::string args = code.substr(open, close - open);
        for (auto n = std::sregex_iterator(args.begin(), args.end(), number); n != std::sregex_iterator(); ++n) {
            const long v = std::stol((*n)[2].str());
            if (v >= lowest && v <= INT32_MAX)
                note(found, static_cast<int32_t>(v), file, code, open + static_cast<size_t>(n->position(2)));
        }
    }
    // Rows: from a brace to the next brace, a blanked name string, then the
    // caption and maybe the hint (plain scanning: a regex would recurse over
    // the long stretches between braces).
    const std::regex tail("^\\s*,\\s*(\\d+)(\\s*,\\s*(\\d+))?\\s*$");
    for (size_t open = code.find('{'); open != std::string::npos; open = code.find('{', open + 1)) {
        const size_t close = code.find_first_of("{}", open + 1);
        if (close == std::string::npos || code[close] != '}')
            continue;
        const size_t name = code.rfind("\"\"", close);
        if (name == std::string::npos || name < open || close - name > 40)
            continue;
        const size_t before = code.find_last_not_of(" \t\n", name - 1);
        if (before == std::string::npos || before <= open || code[before] != ',')
            continue;
        const std::string rest = code.substr(name + 2, close - name - 2);
        std::smatch m;
        if (!std::regex_match(rest, m, tail))
            continue;
        for (int g : {1, 3}) {
            if (!m[g].matched)
                continue;
            const long v = std::stol(m[g].str());
            if (v >= lowest)
                note(found, static_cast<int32_t>(v), file, code, name + 2 + static_cast<size_t>(m.position(g)));
        }
    }
}

// The same over every .cpp and .h file below the given folders.
inline places scan_folders(const std::vector<std::filesystem::path> &folders,
                           const std::vector<std::string> &accessors, int32_t lowest)
{
    places found;
    for (const auto &folder : folders)
        for (const auto &e : std::filesystem::recursive_directory_iterator(folder)) {
            const auto ext = e.path().extension();
            if (!e.is_regular_file() || (ext != ".cpp" && ext != ".h"))
                continue;
            std::ifstream in(e.path(), std::ios::binary);
            const std::string text {std::istreambuf_iterator<char>(in), {}};
            scan_code(code_only(text), e.path().string(), accessors, lowest, found);
        }
    return found;
}

}  // namespace source_ids
