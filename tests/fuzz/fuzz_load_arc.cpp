// Loads arbitrary bytes as an archive file of every family. A load must end
// with a start code of 0 and either an image of the family's size or none;
// a file that loads must save and load again to the same image, comment and
// stamps.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "com/engine.h"
#include "download/datasets.h"
#include "text/cp1251.h"
#include "tovracom.h"

namespace {

int32_t agree(const char *, const char *, int32_t) { return 1; }

std::string work_dir()
{
    std::string tmpl = (::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/fuzz_load_arc_XXXXXX");
    if (!::mkdtemp(tmpl.data()))
        std::abort();
    return tmpl;
}

t5_shortstring ss(const std::string &s)
{
    t5_shortstring r {};
    r.len = static_cast<uint8_t>(s.size());
    std::memcpy(r.text, s.data(), s.size());
    return r;
}

void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static const std::string dir = work_dir();
    static const std::string in = dir + "/in.dat";
    static const std::string out = dir + "/out.dat";
    t5_set_message_handler(&agree);

    if (FILE *f = std::fopen(in.c_str(), "wb")) {
        check(size == 0 || std::fwrite(data, 1, size, f) == size);
        std::fclose(f);
    } else {
        std::abort();
    }

    const t5_shortstring name = ss(in);
    for (uint8_t type : {uint8_t {4}, uint8_t {1}, uint8_t {0}}) {
        const t5::tcom_pribor_envir &engine = *t5::engine_for_type(type);
        t5_shortstring comment, loaded;
        double s1 = -1, s2 = -1;
        bool ok = false;
        uint8_t h = 255;
        check(t5_load_arc_adv(&name, &comment, 255, &s1, &s2, &loaded, 255, &ok, type, &h) == T5_START_OK);
        const std::vector<uint8_t> image = t5::data_set_at(h)->image;

        // The plain load agrees on the outcome and the image.
        bool plain_ok = !ok;
        uint8_t h2 = 255;
        check(t5_load_arc(&name, &loaded, 255, &plain_ok, type, &h2) == T5_START_OK);
        check(plain_ok == ok && t5::data_set_at(h2)->image == image);
        t5_free_data(h2);

        if (!ok) {
            check(image.empty() && loaded.len == 0);
            t5_free_data(h);
            continue;
        }
        check(image.size() == static_cast<size_t>(engine.image_size()));

        // Saved again under another name, it reads back the same.
        bool saved_ok = false;
        const t5_shortstring out_name = ss(out);
        t5_shortstring saved;
        check(t5_save_arc_adv(h, &out_name, &comment, s1, s2, &saved, 255, &saved_ok));
        check(saved_ok);
        t5_shortstring comment2;
        double r1 = 0, r2 = 0;
        bool ok2 = false;
        uint8_t h3 = 255;
        check(t5_load_arc_adv(&out_name, &comment2, 255, &r1, &r2, &loaded, 255, &ok2, type, &h3) == T5_START_OK);
        check(ok2 && t5::data_set_at(h3)->image == image);
        check(same_bits(r1, s1) && same_bits(r2, s2));
        // A comment keeps its first 63 characters.
        const std::string first = t5::utf8_to_cp1251(std::string(comment.text, comment.len)).substr(0, 63);
        check(std::string(comment2.text, comment2.len) == t5::cp1251_to_utf8(first));
        t5_free_data(h3);
        t5_free_data(h);
        std::remove(out.c_str());
    }
    return 0;
}
