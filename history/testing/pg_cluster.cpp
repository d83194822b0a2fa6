// The private PostgreSQL server.
#include "pg_cluster.h"

#include <fcntl.h>
#include <glob.h>
#include <grp.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>

namespace t5::history::testing {

pg_cluster::pg_cluster(bool fsync)
{
    glob_t g {};
    if (::glob("/usr/lib/postgresql/*/bin/initdb", 0, nullptr, &g) != 0 || g.gl_pathc == 0) {
        reason_ = "no PostgreSQL server here (/usr/lib/postgresql/*/bin/initdb; scripts/deps test installs it)";
        ::globfree(&g);
        return;
    }
    const std::string initdb = g.gl_pathv[g.gl_pathc - 1];
    ::globfree(&g);
    bin_ = initdb.substr(0, initdb.rfind('/'));

    std::string tmpl = "/tmp/tovra-pg-XXXXXX";
    if (!::mkdtemp(tmpl.data())) {
        reason_ = "cannot make a temporary folder";
        return;
    }
    dir_ = tmpl;
    if (::geteuid() == 0) {
        const passwd *pw = ::getpwnam("nobody");
        if (!pw) {
            reason_ = "running as root and no user nobody to run PostgreSQL as";
            return;
        }
        uid_ = pw->pw_uid;
        gid_ = pw->pw_gid;
        if (::chown(dir_.c_str(), uid_, gid_) != 0) {
            reason_ = "cannot hand " + dir_ + " to nobody";
            return;
        }
    }
    if (!run({initdb, "-D", dir_ + "/data", "-A", "trust", "-U", "tovra", "--no-locale", "-E", "UTF8", "--no-sync"})) {
        reason_ = "initdb failed; see " + dir_ + "/tools.log";
        return;
    }
    std::string options = "-k " + dir_ + " -c listen_addresses=''";
    if (!fsync)
        options += " -c fsync=off";
    if (!run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-l", dir_ + "/server.log", "-w", "-t", "60", "-o", options,
              "start"})) {
        reason_ = "the server did not start; see " + dir_ + "/server.log";
        return;
    }
    running_ = true;
}

pg_cluster::~pg_cluster()
{
    if (running_)
        run({bin_ + "/pg_ctl", "-D", dir_ + "/data", "-m", "immediate", "-w", "stop"});
    if (!dir_.empty() && reason_.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
}

bool pg_cluster::run(const std::vector<std::string> &argv)
{
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid < 0)
        return false;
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

std::string pg_cluster::url(const std::string &database) const
{
    return "postgresql:///" + database + "?host=" + dir_ + "&user=tovra";
}

std::string pg_cluster::create_database()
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
    return url(name);
}

}  // namespace t5::history::testing
