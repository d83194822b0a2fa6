// Exports of the link core: port, jobs, status, type query, descriptor write.
#include <cstring>

#include "com/protocol.h"
#include "com/serial_port.h"
#include "download/datasets.h"
#include "download/jobs.h"
#include "tovracom.h"

using namespace t5;

extern "C" {

void t5_set_port(uint8_t port, uint16_t divisor) { set_port(port, divisor); }

void t5_timeout(float seconds) { set_response_timeout(seconds); }

void t5_set_port_device(uint8_t port, const char *path) { set_port_device(port, path); }

int32_t t5_port_error(char *buf, int32_t size)
{
    const std::string text = last_port_error();
    if (buf && size > 0) {
        // At most size-1 bytes are copied and a NUL ends them, but the full length is returned. A
        // 10-character text with size 4 gives 3 characters and returns 10, so a result of size or
        // more means the text was cut. A null buffer or a size of 0 only returns the length.
        const std::size_t n = std::min<std::size_t>(text.size(), static_cast<std::size_t>(size - 1));
        std::memcpy(buf, text.data(), n);
        buf[n] = '\0';
    }
    return static_cast<int32_t>(text.size());
}

bool t5_comwork_finished(void) { return status().job_guard.load(); }
bool t5_comwork_ok(void) { return status().job_result.load(); }
uint8_t t5_processed(void) { return status().progress.load(); }
uint8_t t5_svaz_state(void) { return status().state.load(); }
void t5_break_obmen(void) { status().break_request.store(true); }

uint8_t t5_get_type(bool *ok)
{
    bool good = false;
    const uint8_t code = type_query(good);
    if (ok)
        *ok = good;
    return code;
}

// Only the low five bits are kept, so 33 becomes 1.
void t5_set_network_adr(uint8_t address) { status().network_address.store(address & 31); }
void t5_activate_tovra_network(void) { status().network_mode.store(true); }
void t5_deactivate_tovra_network(void) { status().network_mode.store(false); }

int32_t t5_download_arc(uint8_t type, uint8_t *handle) { return start_exchange_job(kind_archive, type, handle); }
int32_t t5_erase_arc(uint8_t type, uint8_t *handle) { return start_exchange_job(kind_erase, type, handle); }
int32_t t5_download_curvals(uint8_t type, uint8_t *handle) { return start_exchange_job(kind_curvals, type, handle); }

// The return value says whether the call was taken, which happens only for a data set of erase
// kind and a non-null descr. The write's own success goes to *ok.
bool t5_write_arcdescr(uint8_t handle, const t5_arcdescr descr[3], bool *ok)
{
    if (!set_of_kind(handle, kind_erase) || !descr)
        return false;
    status().current_handle.store(handle);
    const bool good = descriptor_write(descr);
    if (ok)
        *ok = good;
    return true;
}

int32_t t5_data_image(uint8_t handle, uint8_t *buf, int32_t size)
{
    const data_set *set = data_set_at(handle);
    if (!set || set->is_free())
        return -1;
    // Copies up to size bytes with no terminator and returns the full image size. A 1000-byte
    // image with size 256 copies 256 bytes and returns 1000.
    if (buf && size > 0 && !set->image.empty())
        std::memcpy(buf, set->image.data(), std::min<std::size_t>(set->image.size(), static_cast<std::size_t>(size)));
    return static_cast<int32_t>(set->image.size());
}

uint8_t t5_data_type(uint8_t handle)
{
    const data_set *set = data_set_at(handle);
    return set && !set->is_free() ? set->type_code : 255;
}

void t5_free_data(uint8_t handle)
{
    data_set *set = data_set_at(handle);
    if (!set || set->is_free())
        return;
    // release waits for a running job to end before freeing the set.
    set->release();
}

}  // extern "C"
