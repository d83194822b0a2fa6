// Binding tovracom by ordinal.
#include "library_table.h"

#include <QString>

#include "text/cp1251.h"

namespace t5::shell {
namespace {

// Fills one table slot per call from lookup and keeps a list of the ordinals that came back empty,
// so a single pass reports every gap.
class binder {
public:
    binder(ordinal_lookup lookup, std::vector<uint16_t> &missing) : lookup_(lookup), missing_(missing) {}

    template <typename F>
    void operator()(F *&slot, uint16_t ordinal)
    {
        // If there is no lookup function at all, every ordinal counts as missing.
        const void *p = lookup_ ? lookup_(ordinal) : nullptr;
        if (!p) {
            missing_.push_back(ordinal);
            // A missing ordinal sets the slot to null, so no earlier pointer is left in it.
            slot = nullptr;
            return;
        }
        // lookup returns an untyped data pointer; the cast assumes that the export at this ordinal
        // has the signature of the slot.
        slot = reinterpret_cast<F *>(const_cast<void *>(p));
    }

private:
    ordinal_lookup lookup_;
    std::vector<uint16_t> &missing_;
};

}  // namespace

std::vector<uint16_t> bind_library(library_table &t, ordinal_lookup lookup)
{
    std::vector<uint16_t> missing;
    binder bind(lookup, missing);
    // The order of these calls sets the order of both the missing list and bound_ordinals.
    bind(t.set_port, 1);
    bind(t.change_language, 2);
    bind(t.comwork_finished, 50);
    bind(t.comwork_ok, 51);
    bind(t.processed, 52);
    bind(t.svaz_state, 53);
    bind(t.break_obmen, 55);
    bind(t.download_arc, 100);
    bind(t.erase_arc, 101);
    bind(t.load_arc, 102);
    bind(t.save_arc, 103);
    bind(t.write_arcdescr, 104);
    bind(t.free_data, 200);
    bind(t.getparams, 800);
    bind(t.getarcdescr, 801);
    bind(t.getusedrecs, 802);
    bind(t.getarcrec, 803);
    bind(t.getarc_serial, 806);
    bind(t.commut_scan, 1000);
    bind(t.commut_savelist, 1002);
    bind(t.commut_loadlist, 1003);
    bind(t.commut_setcommutation, 1004);
    bind(t.commut_commutate, 1005);
    bind(t.commut_scanres, 1006);
    bind(t.syom_gethead, 1100);
    bind(t.syom_getdirentry, 1101);
    bind(t.syom_format, 1102);
    // These come straight from the linked library and not through lookup, so they can never appear
    // in the missing list.
    t.port_error = &t5_port_error;
    t.data_image = &t5_data_image;
    t.data_type = &t5_data_type;
    t.set_port_device = &t5_set_port_device;
    t.set_message_handler = &t5_set_message_handler;
    t.getbeyondrecs = &t5statd2_getbeyondrecs;
    t.getbeyondrec = &t5statd2_getbeyondrec;
    return missing;
}

const std::vector<uint16_t> &bound_ordinals()
{
    // The list is built once, on the first call; C++ runs the initialization of a function-local
    // static only once, even across threads.
    static const std::vector<uint16_t> all = [] {
        std::vector<uint16_t> asked;
        library_table t;
        // A lookup that supplies nothing reports every ordinal it was asked.
        asked = bind_library(t, [](uint16_t) -> const void * { return nullptr; });
        return asked;
    }();
    return all;
}

t5::archive::library_calls library_table::archive_calls() const
{
    // A slot that is null in the table stays null in the copy.
    t5::archive::library_calls c;
    c.getparams = getparams;
    c.getarcdescr = getarcdescr;
    c.getusedrecs = getusedrecs;
    c.getarcrec = getarcrec;
    c.getarc_serial = getarc_serial;
    c.getbeyondrecs = getbeyondrecs;
    c.getbeyondrec = getbeyondrec;
    return c;
}

t5::archive::write_calls library_table::write_calls() const
{
    t5::archive::write_calls c;
    c.set_port = set_port;
    c.erase_arc = erase_arc;
    c.comwork_finished = comwork_finished;
    c.comwork_ok = comwork_ok;
    c.processed = processed;
    c.svaz_state = svaz_state;
    c.break_obmen = break_obmen;
    c.write_arcdescr = write_arcdescr;
    c.free_data = free_data;
    return c;
}

t5_shortstring short_string(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    // The brace initializer zeroes the struct, so the bytes after the copied text are zero.
    t5_shortstring s {};
    // The length field is one byte, so the byte count that copy_utf8_cut returns is narrowed to
    // uint8_t.
    s.len = static_cast<uint8_t>(
        copy_utf8_cut(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), s.text, sizeof s.text));
    return s;
}

}  // namespace t5::shell
