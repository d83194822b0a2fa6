// tovra-sim: a Tovra-5 flow meter on a pseudo-terminal, for testing the host
// side of the meter protocol without a meter.
#include <csignal>
#include <pthread.h>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <thread>

#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "archive_file.h"
#include "dialogue.h"
#include "options.h"
#include "storage.h"
#include "tree.h"

namespace {

// The link to remove when the process ends; written once before any signal
// handler can run.
char g_link[4096];

void remove_link()
{
    if (g_link[0])
        ::unlink(g_link);
}

void on_stop(int)
{
    remove_link();
    _exit(0);
}

// The device vanishes, as when a meter is unplugged mid-transfer.
void vanish()
{
    remove_link();
    _exit(0);
}

int fail(const std::string &message, int code = 1)
{
    std::fprintf(stderr, "tovra-sim: %s\n", message.c_str());
    return code;
}

}  // namespace

int main(int argc, char **argv)
{
    using namespace tsim;
    options opt;
    std::string error;
    if (!parse_options(argc, argv, opt, error))
        return fail(error + "\n(tovra-sim --help lists the options)", 2);
    if (opt.help) {
        std::fputs(help_text, stdout);
        return 0;
    }

    // The devices on the line: one meter, or a tree of commutators with
    // meters and the storage, or the storage alone.
    std::unique_ptr<tree_node> tree;
    if (!opt.tree.empty()) {
        tree = parse_tree(opt.tree, error);
        if (!tree)
            return fail(error + "\n(tovra-sim --help lists the options)", 2);
    } else if (opt.storage_given) {
        tree = std::make_unique<tree_node>();
        tree->what = tree_node::kind::storage;
    }
    std::vector<stored_file> stored;
    for (const std::string &file : opt.storage_files) {
        auto loaded = read_archive_file(file, nullptr, error);
        if (!loaded)
            return fail(error);
        stored.push_back(file_from_image(meter_image(*loaded->fam, std::move(loaded->image)),
                                         static_cast<int>(stored.size())));
    }
    for (stored_file &f : generated_files(opt.storage_generated, opt.seed)) {
        f = file_from_image(std::move(f.image), static_cast<int>(stored.size()));
        stored.push_back(std::move(f));
    }

    meter_image img(*opt.fam);
    if (!opt.archive.empty()) {
        auto loaded = read_archive_file(opt.archive, opt.family_given ? opt.fam : nullptr, error);
        if (!loaded)
            return fail(error);
        if (!loaded->signature_matches)
            std::fprintf(stderr, "tovra-sim: warning: %s does not start with the %s signature; served anyway\n",
                         opt.archive.c_str(), std::string(loaded->fam->name).c_str());
        img = meter_image(*loaded->fam, std::move(loaded->image));
    } else {
        img = generate_image(*opt.fam, {opt.seed, opt.records});
    }
    if (!opt.dump.empty() && !write_archive_file(opt.dump, img, error))
        return fail(error);

    event_log log;
    if (!opt.log.empty() && !log.open(opt.log, error))
        return fail(error);

    pty_line line;
    if (!line.open(error))
        return fail(error);
    line.set_pacing(opt.pace);
    if (opt.pace)
        ::prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);  // wake on time, not up to 50 us late

    if (!opt.link.empty()) {
        if (opt.link.size() >= sizeof g_link)
            return fail("link path too long");
        struct stat st {};
        if (::lstat(opt.link.c_str(), &st) == 0) {
            if (!S_ISLNK(st.st_mode))
                return fail(opt.link + " exists and is not a symbolic link");
            ::unlink(opt.link.c_str());
        }
        if (::symlink(line.device().c_str(), opt.link.c_str()) != 0)
            return fail("cannot link " + opt.link + ": " + std::strerror(errno));
        std::strcpy(g_link, opt.link.c_str());
    }

    // SIGTERM and SIGINT are taken by one thread that waits for them, not
    // by a handler that interrupts whichever thread runs: every thread of
    // the simulator stops the same way, whatever call it is in.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    ::pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    std::thread([stop_signals] {
        int sig = 0;
        ::sigwait(&stop_signals, &sig);
        on_stop(sig);
    }).detach();
    std::signal(SIGPIPE, SIG_IGN);
    std::signal(SIGHUP, SIG_IGN);

    std::printf("%s\n", line.device().c_str());
    std::fflush(stdout);

    dialogue_settings settings;
    settings.address = opt.address;
    settings.no_memory = opt.no_memory;
    settings.curvals_length = opt.curvals_length;
    settings.erase_ms = opt.erase_ms;
    settings.advance = opt.advance;
    if (!tree) {
        meter_dialogue dialogue(line, img, opt.faults, log, settings, &vanish);
        dialogue.serve();
    }

    // Each device serves its own line on a thread of its own; the router
    // plays the commutators and hands each device what reaches it.
    line_router router(line, *tree, log);
    std::deque<std::unique_ptr<line_port>> lines;
    std::deque<meter_image> images;
    std::deque<std::unique_ptr<meter_dialogue>> meters;
    std::deque<std::unique_ptr<storage_device>> storages;
    for_each_node(*tree, [&](tree_node &n) {
        if (n.what == tree_node::kind::meter) {
            images.push_back(n.seed ? generate_image(*opt.fam, {*n.seed, opt.records}) : img);
            lines.push_back(router.line_for(n));
            meters.push_back(
                std::make_unique<meter_dialogue>(*lines.back(), images.back(), opt.faults, log, settings, &vanish));
            std::thread([m = meters.back().get()] { m->serve(); }).detach();
        } else if (n.what == tree_node::kind::storage) {
            lines.push_back(router.line_for(n));
            storages.push_back(
                std::make_unique<storage_device>(*lines.back(), stored, opt.faults, log, settings, &vanish));
            std::thread([d = storages.back().get()] { d->serve(); }).detach();
        }
    });
    router.serve();
}
