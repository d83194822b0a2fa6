// The PostgreSQL engine.
#include "engine.h"

namespace t5::history {

std::unique_ptr<store> open_postgresql(const std::string &conninfo)
{
    throw error("PostgreSQL histories are not supported yet: " + without_password(conninfo));
}

}  // namespace t5::history
