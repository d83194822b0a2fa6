// Exporting the largest archives to a workbook with `tovra export` as a
// whole process (start, load of the archive file, model build, workbook),
// side by side with LibreOffice headless converting the same tables from CSV
// to xls, the tool a user would otherwise reach for. Prints the best and the
// median wall time of several runs and each process's peak resident memory
// (the rusage wait4 returns for that child and the children it reaped).
//
// Inputs: three full archives of a simulated meter (tovra-sim --records
// beyond every ring), and an archive file built here whose archive 1 has
// 7,872 slots of 4-byte records (date and notes), every record valid, the
// largest single archive the 32 KB memory holds.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/largest_archive.h"
#include "support/sim_process.h"

namespace {

namespace fs = std::filesystem;

struct run {
    int status = -1;
    double ms = 0;
    long max_rss_kb = 0;
};

// Runs argv with standard output to out_path (or /dev/null), measuring it.
run measure(const std::vector<std::string> &argv, const std::string &out_path = "/dev/null")
{
    run r;
    std::fflush(nullptr);  // the child must not repeat buffered output
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (std::FILE *f = std::freopen(out_path.c_str(), "w", stdout); !f)
            ::_exit(126);
        if (!std::freopen("/dev/null", "w", stderr))
            ::_exit(126);
        std::vector<char *> args;
        for (const std::string &a : argv)
            args.push_back(const_cast<char *>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    int status = 0;
    rusage ru {};
    ::wait4(pid, &status, 0, &ru);
    r.ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.max_rss_kb = ru.ru_maxrss;
    return r;
}

struct figures {
    double best = 0, median = 0;
    long rss_kb = 0;
    bool ok = true;
};

figures repeat(int times, const std::vector<std::string> &argv, const std::string &out = "/dev/null")
{
    std::vector<double> ms;
    figures f;
    for (int i = 0; i < times; ++i) {
        const run r = measure(argv, out);
        f.ok = f.ok && r.status == 0;
        ms.push_back(r.ms);
        f.rss_kb = std::max(f.rss_kb, r.max_rss_kb);
    }
    std::sort(ms.begin(), ms.end());
    f.best = ms.front();
    f.median = ms[ms.size() / 2];
    return f;
}

long file_size(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

void print_row(const char *input, const char *tool, const figures &f, long bytes)
{
    std::printf("%-32s %-22s %9.1f %9.1f %10ld %10ld%s\n", input, tool, f.best, f.median, f.rss_kb, bytes,
                f.ok ? "" : "  (failed)");
}

}  // namespace

int main(int argc, char **argv)
{
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    char pattern[] = "/tmp/bench_export.XXXXXX";
    if (!::mkdtemp(pattern)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string dir = pattern;
    const std::string tovra = TOVRA_CLI_PATH;

    // Three full archives from the simulator.
    const std::string three = dir + "/three.st5";
    { testsupport::sim_process sim({"--records", "100000", "--dump", three}); }
    if (file_size(three) <= 0) {
        std::fprintf(stderr, "tovra-sim wrote no archive file\n");
        return 1;
    }
    const std::string single = dir + "/single.st5";
    std::string error;
    if (!bench::write_single_archive_file(single, error)) {
        std::fprintf(stderr, "%s\n", error.c_str());
        return 1;
    }

    // The same tables as CSV for LibreOffice: one file per archive.
    struct input {
        const char *name;
        std::string file;
        std::vector<int> archives;
        std::vector<std::string> csv;
        long records = 0;
    };
    std::vector<input> inputs = {{"three full archives", three, {1, 2, 3}, {}, 0},
                                 {"one archive of 7,872", single, {1}, {}, 0}};
    for (input &in : inputs)
        for (int n : in.archives) {
            const std::string csv = dir + "/" + fs::path(in.file).stem().string() + "_archive" + std::to_string(n) + ".csv";
            if (measure({tovra, "--lang", "ru", "show", in.file, "--archive", std::to_string(n), "--format", "csv"}, csv)
                    .status != 0) {
                std::fprintf(stderr, "tovra show failed for archive %d of %s\n", n, in.file.c_str());
                return 1;
            }
            in.csv.push_back(csv);
            std::FILE *f = std::fopen(csv.c_str(), "r");
            for (int c; f && (c = std::fgetc(f)) != EOF;)
                in.records += c == '\n';
            if (f)
                std::fclose(f);
            in.records -= 1;  // the title row
        }

    std::printf("Export of the largest archives to an Excel workbook (%d runs of tovra, 3 of LibreOffice)\n", runs);
    std::printf("%-32s %-22s %9s %9s %10s %10s\n", "input", "tool", "best ms", "median ms", "peak KB", "bytes");
    const bool have_soffice = std::system("command -v soffice >/dev/null 2>&1") == 0;
    const std::string profile = "-env:UserInstallation=file://" + dir + "/profile";
    if (have_soffice)  // the first start creates the profile; not counted
        measure({"soffice", profile, "--headless", "--norestore", "--convert-to", "xls", "--outdir", dir + "/warm",
                 inputs[1].csv[0]});
    for (const input &in : inputs) {
        char label[64];
        std::snprintf(label, sizeof label, "%s (%ld rec)", in.name, in.records);
        const std::string book = dir + "/" + fs::path(in.file).stem().string() + ".xls";
        const figures ours = repeat(runs, {tovra, "--lang", "ru", "export", in.file, "--xls", book, "--all"});
        print_row(label, "tovra export", ours, file_size(book));
        // The text view of the same archive file, as a whole process.
        const std::string text = dir + "/" + fs::path(in.file).stem().string() + ".txt";
        const figures shown = repeat(runs, {tovra, "--lang", "ru", "show", in.file, "--format", "text"}, text);
        print_row(label, "tovra show (text)", shown, file_size(text));
        if (!have_soffice) {
            std::printf("%-32s %-22s (soffice not installed)\n", label, "LibreOffice csv->xls");
            continue;
        }
        std::vector<std::string> cmd = {"soffice", profile, "--headless", "--norestore", "--convert-to", "xls",
                                        "--outdir", dir + "/lo"};
        cmd.insert(cmd.end(), in.csv.begin(), in.csv.end());
        const figures lo = repeat(3, cmd);
        long bytes = 0;
        for (const std::string &csv : in.csv)
            bytes += file_size(dir + "/lo/" + fs::path(csv).stem().string() + ".xls");
        print_row(label, "LibreOffice csv->xls", lo, bytes);
        std::printf("%-32s %-22s %8.0fx\n", "", "LibreOffice / tovra", ours.median > 0 ? lo.median / ours.median : 0.0);
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
    return 0;
}
