// The largest archive the settings allow, as an archive file: the inputs of
// the benchmarks that open, show and export archives.
#pragma once

#include <string>

namespace bench {

// A stat_d2 archive file whose archive 1 fills the whole archive area with
// 7,872 records, the ring exactly full; archives 2 and 3 hold no data.
bool write_single_archive_file(const std::string &path, std::string &error);

}  // namespace bench
