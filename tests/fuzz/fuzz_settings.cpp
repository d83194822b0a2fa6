// Fuzzes the programs' settings files, which users and other programs may
// leave in any state: "lang.ini" and the registry store's key files. Any
// contents must read as some language and some values, never crash, and a
// value written must read back as written.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "lang/lstring.h"
#include "registry/registry.h"

namespace {

const std::filesystem::path &scratch()
{
    static const std::filesystem::path dir = [] {
        const char *base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::filesystem::path d = std::filesystem::path(base) / ("fuzz_settings_" + std::to_string(getpid()));
        std::filesystem::create_directories(d);
        setenv("TOVRA_REGISTRY", (d / "registry").c_str(), 1);
        return d;
    }();
    return dir;
}

void write_file(const std::filesystem::path &p, const uint8_t *data, size_t size)
{
    std::filesystem::create_directories(p.parent_path());
    if (FILE *f = std::fopen(p.c_str(), "wb")) {
        std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::filesystem::path &dir = scratch();

    const std::filesystem::path lang = dir / "lang.ini";
    write_file(lang, data, size);
    t5::lang::tlangstring file(lang.string());
    file.load();
    const uint8_t language = file.language();
    if (language > 1)
        __builtin_trap();

    const auto key_path = "Software\\Tovra\\unit_42\\Vamilor";
    write_file(t5::registry::key_file(t5::registry::hive::current_user, key_path), data, size);
    t5::registry::key key;
    if (key.open(t5::registry::hive::current_user, key_path, false)) {
        (void)key.read_string("arcdir");
        (void)key.read_integer("speed");
        (void)key.value_exists("comport");
        // A value written into whatever the file held reads back as written,
        // and the other values are kept.
        const auto before = key.read_string("ARCDIR");
        if (key.write_string("speed", "9600")) {
            const auto after = key.read_string("Speed");
            if (!after || *after != "9600")
                __builtin_trap();
            if (key.read_string("arcdir") != before)
                __builtin_trap();
        }
    }
    return 0;
}
