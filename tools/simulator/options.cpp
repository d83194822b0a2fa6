/*
 * Turns the command line into an options value and holds the text printed for --help. The generic
 * t5::cmdline parser matches each argument against the table and reports structural faults.
 * parse_options then walks the matched options in command-line order, converting values with
 * number and writing them into opt. Fields that no option names keep whatever opt held before the
 * call. Returning at the first bad value leaves opt partly filled.
 */
#include "options.h"

#include <charconv>
#include <string_view>

#include "cli/options.h"

namespace tsim {

// The defaults stated here (family statd2, seed 1, address 0, current-values length 26, erase 40
// ms) match the initial values in options, so a change to either side needs the other.
const char help_text[] =
    "Usage: tovra-sim [options]\n"
    "Plays a Tovra-5 flow meter on a pseudo-terminal. The first line printed is\n"
    "the device path for the host to open as its serial port; the simulator then\n"
    "serves until it gets SIGTERM or SIGINT.\n"
    "\n"
    "Meter:\n"
    "  --family statd2|serv|stat  meter family (default statd2)\n"
    "  --archive FILE             memory from an archive file (plain or extended\n"
    "                             form; the family follows from its size)\n"
    "  --seed N                   generate a realistic memory from seed N (default 1)\n"
    "  --records N                records written per archive (default: archive 1\n"
    "                             full and wrapped, the others partly filled)\n"
    "  --dump FILE                also write the memory as a plain archive file\n"
    "  --advance N                let time pass: before each download every\n"
    "                             archive writes N newer records, the ring\n"
    "                             wrapping, the clock following (stat_d2)\n"
    "  --address N                network address 0..31 (default 0)\n"
    "  --no-memory                answer the connect request with 29 hex\n"
    "  --curvals-len 22|26        length of the current-values answer (default 26)\n"
    "  --erase-ms N               how long an erase takes (default 40)\n"
    "\n"
    "Commutators and the portable storage:\n"
    "  --tree TREE                devices behind a tree of commutators, e.g.\n"
    "                             c[2=m,5=c[0=m]]: a commutator with a meter on\n"
    "                             channel 2 and a commutator on channel 5 that has a\n"
    "                             meter on its channel 0. A node is c[CH=NODE,...]\n"
    "                             (c:silent[...] never answers, c:wrong-hop[...]\n"
    "                             answers a hop wrongly), m (the meter of the options\n"
    "                             above), m:N (a meter generated from seed N) or s\n"
    "                             (the portable storage)\n"
    "  --storage                  the portable storage device (alone on the line\n"
    "                             unless --tree places it with s)\n"
    "  --storage-file FILE        a file on the storage, from an archive file\n"
    "                             (repeatable; files are numbered in order from 0)\n"
    "  --storage-files N          N more files, generated from seeds --seed,\n"
    "                             --seed + 1, ... (stat_d2)\n"
    "\n"
    "Line:\n"
    "  --pace                     every byte takes ten bit times at the line speed\n"
    "  --link PATH                also make PATH a symbolic link to the device\n"
    "  --log FILE                 append one line per host action to FILE\n"
    "\n"
    "Faults (--fault NAME[:ARG], repeatable):\n"
    "  no-answer                  never answer anything\n"
    "  connect41                  same as --no-memory\n"
    "  wrong-answer               answer 5A hex to the connect, current-values,\n"
    "                             erase and configuration requests\n"
    "  bad-marker:K               block K has a wrong marker but a right sum\n"
    "  bad-sum:K                  block K sums to 254\n"
    "  silent:K                   send blocks 0..K-1 only\n"
    "  erase-stall:K              send K erase progress bytes, then nothing\n"
    "  descr-wrong:I              answer a wrong byte to configuration byte I\n"
    "  exit-at:K                  exit halfway through sending block K\n"
    "  curvals-silent:K           send current-values bytes 0..K-1 only\n"
    "  serv-erase-wrong           answer a wrong byte to the serv erase request\n"
    "  exit-after-connect         answer the connect request, then exit before the\n"
    "                             speed command can get through\n"
    "  storage-head-sum           storage header with a checksum off by one\n"
    "  storage-entry-sum          storage directory entry with a checksum off by one\n"
    "  storage-entry-index        storage directory entry naming the next file\n"
    "  storage-entry-time         storage directory entry with the time 24:60\n"
    "\n"
    "  --help                     this text\n";

namespace {

// Accepts text only when from_chars consumes all of it and the value lies in [lo, hi]; otherwise
// out is left unchanged. So "12x", " 12" and "+12" fail, as does "-1" for an unsigned T.
template <typename T>
bool number(std::string_view text, T &out, T lo, T hi)
{
    T v {};
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (ec != std::errc() || end != text.data() + text.size() || v < lo || v > hi)
        return false;
    out = v;
    return true;
}

// Each enumerator is the key column of the table below and is cast back from g.row->key in
// parse_options, so both must list the same names.
enum key {
    k_help, k_pace, k_no_memory, k_family, k_archive, k_dump, k_log, k_link, k_seed, k_records, k_advance, k_address,
    k_curvals_len, k_erase_ms, k_tree, k_storage, k_storage_file, k_storage_files, k_fault,
};

using t5::cmdline::takes;
// Each row pairs a spelling, whether it takes a value, and its key; --help and -h share k_help.
constexpr t5::cmdline::option table[] = {
    {"--help", takes::nothing, k_help},
    {"-h", takes::nothing, k_help},
    {"--pace", takes::nothing, k_pace},
    {"--no-memory", takes::nothing, k_no_memory},
    {"--family", takes::value, k_family},
    {"--archive", takes::value, k_archive},
    {"--dump", takes::value, k_dump},
    {"--log", takes::value, k_log},
    {"--link", takes::value, k_link},
    {"--seed", takes::value, k_seed},
    {"--records", takes::value, k_records},
    {"--advance", takes::value, k_advance},
    {"--address", takes::value, k_address},
    {"--curvals-len", takes::value, k_curvals_len},
    {"--erase-ms", takes::value, k_erase_ms},
    {"--tree", takes::value, k_tree},
    {"--storage", takes::nothing, k_storage},
    {"--storage-file", takes::value, k_storage_file},
    {"--storage-files", takes::value, k_storage_files},
    {"--fault", takes::value, k_fault},
};

}  // namespace

bool parse_options(int argc, char **argv, options &opt, std::string &error)
{
    t5::cmdline::parsed line;
    // argv[0], the program path, is skipped.
    const t5::cmdline::outcome read = t5::cmdline::parse(argc - 1, argv + 1, table, line);
    switch (read.what) {
    case t5::cmdline::fault::none: break;
    case t5::cmdline::fault::missing_value: error = read.name + " needs a value"; return false;
    case t5::cmdline::fault::value_not_taken: error = read.name + " takes no value"; return false;
    case t5::cmdline::fault::unknown_option: error = "unknown option " + read.name + " (see --help)"; return false;
    }
    // Anything the parser kept as a plain argument rather than an option is reported as an unknown
    // option, the first one only.
    if (!line.arguments.empty()) {
        error = "unknown option " + line.arguments.front() + " (see --help)";
        return false;
    }
    // In command-line order: repeated options add up, the first bad value is the one reported.
    for (const t5::cmdline::given &g : line.options) {
        const std::string name(g.row->name);
        // Options that take nothing get an empty value, and only a row's first value is used.
        const std::string value = g.values.empty() ? std::string() : g.values.front();
        // bad fills error with the option name and its quoted value and returns false, so each
        // failing case can return it directly.
        auto bad = [&](const char *what) {
            error = name + ": \"" + value + "\" is not " + what;
            return false;
        };
        switch (static_cast<key>(g.row->key)) {
        case k_help: opt.help = true; break;
        case k_pace: opt.pace = true; break;
        case k_no_memory: opt.no_memory = true; break;
        case k_family:
            opt.fam = family_by_name(value);
            if (!opt.fam)
                return bad("a family (statd2, serv or stat)");
            // family_given records that the family was named, which the default in opt.fam alone
            // cannot show.
            opt.family_given = true;
            break;
        case k_archive: opt.archive = value; break;
        case k_dump: opt.dump = value; break;
        case k_log: opt.log = value; break;
        case k_link: opt.link = value; break;
        case k_seed:
            // The whole 64-bit range is allowed, so only text that is not a number fails.
            if (!number<uint64_t>(value, opt.seed, 0, UINT64_MAX))
                return bad("a number");
            break;
        case k_records:
            // Up to 1 << 20, that is 1048576. The -1 default cannot be given on the command line.
            if (!number(value, opt.records, 0, 1 << 20))
                return bad("a record count");
            break;
        case k_advance:
            if (!number(value, opt.advance, 0, 1 << 16))
                return bad("a record count");
            break;
        case k_address:
            if (!number(value, opt.address, 0, 31))
                return bad("an address 0..31");
            break;
        case k_curvals_len:
            // The range check alone would let 23 to 25 through; the second test narrows it to
            // exactly 22 or 26.
            if (!number(value, opt.curvals_length, 22, 26) || (opt.curvals_length != 22 && opt.curvals_length != 26))
                return bad("22 or 26");
            break;
        case k_erase_ms:
            // At most one hour (3,600,000 ms); 0 is allowed.
            if (!number(value, opt.erase_ms, 0, 3'600'000))
                return bad("a duration in milliseconds");
            break;
        case k_tree: opt.tree = value; break;
        // Each storage option also sets storage_given, so naming files or a generated count is
        // enough to mark the storage as wanted.
        case k_storage: opt.storage_given = true; break;
        case k_storage_file:
            // Repeated --storage-file values are appended in order, while single-valued options
            // keep their last value.
            opt.storage_files.push_back(value);
            opt.storage_given = true;
            break;
        case k_storage_files:
            if (!number(value, opt.storage_generated, 0, 200))
                return bad("a file count 0..200");
            opt.storage_given = true;
            break;
        case k_fault:
            // fault_set::add writes its own message into error, so the failure is passed on as it
            // is.
            if (!opt.faults.add(value, error))
                return false;
            break;
        }
    }
    return true;
}

}  // namespace tsim
