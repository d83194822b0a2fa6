// The output of the reader scripts (read_xls.py, read_tables.py, ...): one
// line per record, fields separated by tabs, with tab, line feed and
// backslash inside a field escaped by a backslash.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace testsupport {

inline std::string unescape_field(const std::string &s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 1 < s.size()) {
            const char c = s[++i];
            out += c == 't' ? '\t' : c == 'n' ? '\n' : c;
        } else {
            out += s[i];
        }
    }
    return out;
}

inline std::vector<std::vector<std::string>> reader_lines(const std::string &text)
{
    std::vector<std::vector<std::string>> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> f;
        size_t start = 0;
        for (;;) {
            const size_t tab = line.find('\t', start);
            f.push_back(unescape_field(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start)));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        out.push_back(std::move(f));
    }
    return out;
}

}  // namespace testsupport
