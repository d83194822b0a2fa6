// The command-line reader shared by tovra, tovra-sim and lorvex: what it
// takes as options, values and other words, and where it stops or refuses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli/options.h"

namespace {

using namespace t5::cmdline;

enum key { port, output, force, range, help };

const option table[] = {
    {"--port", takes::value, port},      {"-o", takes::value, output},     {"--output", takes::value, output},
    {"--force", takes::nothing, force},  {"--range", takes::two_values, range}, {"--help", takes::nothing, help},
};

// What a command line reads as, written out: "key=v1|v2" per option, then
// "[argument]" per other word, then "@next", or the fault and its name.
std::string reading(const std::vector<std::string> &words, const rules &r = {})
{
    parsed p;
    const outcome o = parse(words, table, p, r);
    if (!o) {
        const char *what[] = {"none", "unknown", "missing", "not-taken"};
        return std::string(what[static_cast<int>(o.what)]) + " " + o.name;
    }
    std::string out;
    for (const given &g : p.options) {
        out += std::to_string(g.row->key) + "=";
        for (size_t k = 0; k < g.values.size(); ++k)
            out += (k ? "|" : "") + g.values[k];
        out += " ";
    }
    for (const std::string &a : p.arguments)
        out += "[" + a + "] ";
    return out + "@" + std::to_string(p.next);
}

struct reading_case {
    std::vector<std::string> words;
    rules r;
    const char *expected;
};

TEST(OptionReader, ReadsOptionsValuesAndOtherWordsByTheTable)
{
    const rules strict {}, stop {.stop_at_argument = true}, no_equals {.equals_form = false},
        lenient {.equals_form = false, .lenient = true};
    const reading_case cases[] = {
        {{}, strict, "@0"},
        {{"--port", "/dev/pts/3", "file", "--force"}, strict, "0=/dev/pts/3 2= [file] @4"},
        // A value is the next word whatever it looks like; "-" alone is a word.
        {{"-o", "--force", "-"}, strict, "1=--force [-] @3"},
        {{"--output", "-1"}, strict, "1=-1 @2"},
        // A negative number is a word; other words after a '-' are options.
        {{"show", "-1", "--force", "-12"}, strict, "2= [show] [-1] [-12] @4"},
        {{"-1x"}, strict, "unknown -1x"},
        {{"-1", "--port", "2"}, stop, "@0"},
        {{"--port=COM2", "--range", "5.03", "7:05"}, strict, "0=COM2 3=5.03|7:05 @4"},
        {{"--range=5.03", "7:05"}, strict, "3=5.03|7:05 @2"},
        {{"--port="}, strict, "0= @1"},
        // "-o=x" is no "--name=value" form: "-o=x" is no option of the table.
        {{"-o=x"}, strict, "unknown -o=x"},
        {{"--bogus=1"}, strict, "unknown --bogus"},
        {{"--port=COM2"}, no_equals, "unknown --port=COM2"},
        {{"--force=1"}, strict, "not-taken --force"},
        {{"file", "--port"}, strict, "missing --port"},
        {{"--range", "5.03"}, strict, "missing --range"},
        // Options before a command: the first other word stops the reading.
        {{"--port", "1", "download", "--bogus"}, stop, "0=1 @2"},
        {{"--help"}, stop, "4= @1"},
        // Unknown options and an option lacking its value stay words, in place.
        {{"-v", "/f:a.st5", "--port", "2", "--port"}, lenient, "0=2 [-v] [/f:a.st5] [--port] @5"},
        {{"--port=2"}, lenient, "[--port=2] @1"},
    };
    for (const reading_case &c : cases) {
        std::string line;
        for (const std::string &w : c.words)
            line += w + " ";
        EXPECT_EQ(reading(c.words, c.r), c.expected) << line;
    }
}

TEST(OptionReader, TheLastOfAnOptionGivenTwiceWinsAndTwoNamesShareOneKey)
{
    const char *argv[] = {"-o", "a.st5", "--force", "--output", "b.st5"};
    parsed p;
    ASSERT_TRUE(parse(5, argv, table, p));
    ASSERT_NE(p.value(output), nullptr);
    EXPECT_EQ(*p.value(output), "b.st5");
    EXPECT_EQ(p.last(output)->row->name, "--output");
    EXPECT_TRUE(p.has(force));
    EXPECT_FALSE(p.has(port));
    EXPECT_EQ(p.value(port), nullptr);
    EXPECT_EQ(p.value(force), nullptr);  // given, but it has no value
}

// On a fault, what came before it is there (tovra still takes a --lang
// given before an unknown option for the message).
TEST(OptionReader, AFaultKeepsWhatWasReadBeforeIt)
{
    const std::vector<std::string> words = {"--port", "2", "x", "--bogus", "--force"};
    parsed p;
    const outcome o = parse(words, table, p);
    EXPECT_EQ(o.what, fault::unknown_option);
    EXPECT_EQ(o.name, "--bogus");
    ASSERT_NE(p.value(port), nullptr);
    EXPECT_EQ(*p.value(port), "2");
    EXPECT_EQ(p.arguments, std::vector<std::string> {"x"});
    EXPECT_FALSE(p.has(force));
    EXPECT_EQ(p.next, 3);
}

}  // namespace
