// The engines the history tests run against: SQLite in a temporary folder,
// and PostgreSQL in a private cluster started for the tests.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fixture.h"

namespace historytest {

std::vector<std::string> engine_names();

// A fresh, empty history of an engine; store is null with the reason when
// the engine cannot run here.
struct engine_instance {
    explicit engine_instance(const std::string &engine);
    ~engine_instance();
    std::unique_ptr<t5::history::store> store;
    std::string url;
    std::string skip_reason;

private:
    temp_dir dir_;
    std::string database_;
};

}  // namespace historytest
