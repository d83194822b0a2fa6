// Downloads waiting for a history that cannot be reached: kept whole in a
// local SQLite file, one transaction each, until they are handed on. A
// download handed on twice (the program stopped between the two steps) is
// recognised by the history and adds nothing.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "history.h"

namespace t5::history {

class spool {
public:
    explicit spool(const std::string &path);
    ~spool();
    spool(const spool &) = delete;
    spool &operator=(const spool &) = delete;

    void put(const download &d);
    // Hands every waiting download to `to`, oldest first, each removed once
    // the history took it; stops at the first the history refuses and
    // rethrows its error. Returns the downloads handed on.
    int forward(store &to, const std::function<void(const download &, const add_result &)> &each = {});
    int64_t waiting();
    const std::string &path() const { return path_; }

private:
    struct db;
    std::string path_;
    std::unique_ptr<db> db_;
};

// ${XDG_DATA_HOME:-~/.local/share}/tovra/spool.sqlite
std::string default_spool_location();

// A download as bytes, and back (throws error on damaged bytes).
std::vector<uint8_t> serialize(const download &d);
download deserialize(const std::vector<uint8_t> &bytes);

}  // namespace t5::history
