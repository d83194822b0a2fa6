// The simulator's command line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "faults.h"
#include "family.h"

namespace tsim {

struct options {
    const family *fam = &statd2_family;
    bool family_given = false;
    std::string archive;  // memory from this archive file instead of generated
    std::string dump;     // write the memory as an archive file here
    std::string log;
    std::string link;
    uint64_t seed = 1;
    int records = -1;
    int advance = 0;  // records every archive gains before each download
    int address = 0;
    bool no_memory = false;
    int curvals_length = 26;
    int erase_ms = 40;
    bool pace = false;
    bool help = false;
    fault_set faults;
    std::string tree;                        // commutator tree, see tree.h
    std::vector<std::string> storage_files;  // archive files on the storage
    int storage_generated = 0;               // generated files on the storage
    bool storage_given = false;
};

// False with a reason in error when the command line is not understood.
bool parse_options(int argc, char **argv, options &opt, std::string &error);

extern const char help_text[];

}  // namespace tsim
