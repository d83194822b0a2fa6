// Engines for the tests: SQLite in a temporary folder, PostgreSQL in a
// private server started on first use and stopped when the tests end.
#include "engines.h"

#include "pg_cluster.h"

namespace historytest {

namespace {

// One server for the whole test program, started on first use.
std::unique_ptr<t5::history::testing::pg_cluster> &cluster()
{
    static std::unique_ptr<t5::history::testing::pg_cluster> c;
    return c;
}

struct cluster_stopper : ::testing::Environment {
    void TearDown() override { cluster().reset(); }
};

}  // namespace

std::vector<std::string> engine_names() { return {"sqlite", "postgresql"}; }

engine_instance::engine_instance(const std::string &engine)
{
    if (engine == "sqlite") {
        url = "sqlite:" + dir_.file("history.sqlite");
        store = t5::history::open_store(url);
    } else if (engine == "postgresql") {
        if (!cluster())
            cluster() = std::make_unique<t5::history::testing::pg_cluster>();
        if (!cluster()->running()) {
            skip_reason = cluster()->reason();
            return;
        }
        url = cluster()->create_database();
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
