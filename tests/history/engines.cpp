// Engines for the tests, and the private PostgreSQL cluster: made with
// initdb in a temporary folder, reachable only through a Unix socket in
// that folder, run as an unprivileged user when the tests run as root,
// started on first use and stopped when the tests end.
#include "engines.h"

#include <fcntl.h>
#include <glob.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace historytest {

namespace {

class pg_cluster {
public:
    static pg_cluster &get()
    {
        static pg_cluster c;
        made = true;
        return c;
    }
    static inline bool made = false;
    bool running() const { return running_; }
    const std::string &reason() const { return reason_; }
    std::string url(const std::string &database) const
    {
        return "postgresql:///" + database + "?host=" + dir_ + "&user=tovra";
    }
    // A new, empty database.
    std::string create_database()
    {
        const std::string name = "history_" + std::to_string(++databases_);
        PGconn *c = PQconnectdb(("host=" + dir_ + " user=tovra dbname=postgres").c_str());
        PGresult *r = PQexec(c, ("CREATE DATABASE " + name).c_str());
        const bool ok = PQresultStatus(r) == PGRES_COMMAND_OK;
        const std::string why = PQerrorMessage(c);
        PQclear(r);
        PQfinish(c);
        if (!ok)
            throw std::runtime_error("CREATE DATABASE: " + why);
        return name;
    }
    void stop()
    {
        if (running_)
            run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"});
        running_ = false;
        if (!dir_.empty()) {
            std::error_code ec;
            std::filesystem::remove_all(dir_, ec);
            dir_.clear();
        }
    }

private:
    pg_cluster() { start(); }

    // Runs a server program as the cluster's user; its output goes to the
    // folder's log. True when it exits with 0.
    bool run(const std::vector<std::string> &argv)
    {
        std::fflush(nullptr);
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int log = ::open((dir_ + "/tools.log").c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
            if (log >= 0) {
                ::dup2(log, 1);
                ::dup2(log, 2);
            }
            if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid_) != 0 || ::setuid(uid_) != 0))
                ::_exit(126);
            std::vector<char *> args;
            for (const std::string &a : argv)
                args.push_back(const_cast<char *>(a.c_str()));
            args.push_back(nullptr);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

    void start()
    {
        glob_t g {};
        if (::glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &g) != 0 || g.gl_pathc == 0) {
            reason_ = "no PostgreSQL server here (/usr/lib/postgresql/*/bin/initdb; scripts/deps test installs it)";
            ::globfree(&g);
            return;
        }
        std::string initdb = g.gl_pathv[g.gl_pathc - 1];
        ::globfree(&g);
        bin_ = initdb.substr(0, initdb.rfind('/'));

        std::string tmpl = "/tmp/tovra-pg-XXXXXX";
        if (!::mkdtemp(tmpl.data())) {
            reason_ = "mkdtemp failed";
            return;
        }
        dir_ = tmpl;
        if (::geteuid() == 0) {
            // The server refuses to run as root.
            const passwd *pw = ::getpwnam("nobody");
            if (!pw) {
                reason_ = "running as root and no user nobody to run PostgreSQL as";
                return;
            }
            uid_ = pw->pw_uid;
            gid_ = pw->pw_gid;
            if (::chown(dir_.c_str(), uid_, gid_) != 0) {
                reason_ = "cannot hand the cluster folder to nobody";
                return;
            }
        }
        if (!run({initdb, "-D", dir_ + "/data", "-A", "trust", "-U", "tovra", "--no-locale", "-E", "UTF8",
                  "--no-sync"})) {
            reason_ = "initdb failed; see " + dir_ + "/tools.log";
            return;
        }
        if (!run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-l", dir_ + "/server.log", "-w", "-t", "60", "-o",
                  "-k " + dir_ + " -c listen_addresses='' -c fsync=off", "start"})) {
            reason_ = "the server did not start; see " + dir_ + "/server.log";
            return;
        }
        running_ = true;
    }

    std::string bin_, dir_, reason_;
    uid_t uid_ = 0;
    gid_t gid_ = 0;
    bool running_ = false;
    int databases_ = 0;
};

struct cluster_stopper : ::testing::Environment {
    void TearDown() override
    {
        if (pg_cluster::made)
            pg_cluster::get().stop();
    }
};

}  // namespace

std::vector<std::string> engine_names() { return {"sqlite", "postgresql"}; }

engine_instance::engine_instance(const std::string &engine)
{
    if (engine == "sqlite") {
        url = "sqlite:" + dir_.file("history.sqlite");
        store = t5::history::open_store(url);
    } else if (engine == "postgresql") {
        pg_cluster &c = pg_cluster::get();
        if (!c.running()) {
            skip_reason = c.reason();
            return;
        }
        url = c.url(c.create_database());
        store = t5::history::open_store(url);
    } else {
        skip_reason = "unknown engine " + engine;
    }
}

engine_instance::~engine_instance() { store.reset(); }

}  // namespace historytest

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new historytest::utc_zone);
    ::testing::AddGlobalTestEnvironment(new historytest::cluster_stopper);
    return RUN_ALL_TESTS();
}
