// Engines for the tests.
#include "engines.h"

namespace historytest {

std::vector<std::string> engine_names() { return {"sqlite"}; }

engine_instance::engine_instance(const std::string &engine)
{
    if (engine == "sqlite") {
        url = "sqlite:" + dir_.file("history.sqlite");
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
    return RUN_ALL_TESTS();
}
