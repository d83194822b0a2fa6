// Exchanges with a meter: download, type query, current values, erase.
#include <cstdio>
#include <vector>

#include "cli.h"
#include "tovracom.h"

namespace cli {
namespace {

// The checks every meter command makes after reading its options: no other
// words, and a link and a family it can use.
bool meter_options(const request &a, uint8_t &family, int &exit_status)
{
    // Positional words are rejected before the link options are read, so "tovra type x" fails with
    // exit 2 without touching the port.
    std::string error;
    if (!a.positional.empty()) {
        exit_status = fail(tr("лишний аргумент ", "unexpected argument ") + a.positional.front(), 2);
        return false;
    }
    // apply_link_options runs first, so a bad link option is reported even when the family is also
    // bad.
    if (!apply_link_options(a, error) || !family_code(a, family, error)) {
        exit_status = fail(error, 2);
        return false;
    }
    return true;
}

constexpr option_row yes_row {{"--yes", t5::cmdline::takes::nothing, o_yes}, nullptr, nullptr,
                              "подтверждение: архивы будут стерты", "confirm: the archives will be erased"};
constexpr option_row link_rows[] = {port_row, speed_row, family_row, address_row, timeout_row};
constexpr option_row erase_rows[] = {yes_row, port_row, speed_row, family_row, address_row, timeout_row};

// Turns a start code from the library into a message; any other code gives "?".
const char *start_error(int32_t code)
{
    switch (code) {
    case T5_START_BUSY: return tr("библиотека занята другим заданием", "the library is busy with another job");
    case T5_START_NO_SET: return tr("нет свободного набора данных", "no free data set");
    case T5_START_NO_ENGINE: return tr("нет обработчика для этого типа прибора", "no engine for this device type");
    default: return "?";
    }
}

// The failure of an exchange, with the port's reason when it could not open.
int exchange_failed() { return fail(exchange_reason()); }

}  // namespace

// Shared by download and info: runs a download and returns its handle.
int run_download(uint8_t family, uint8_t &handle)
{
    // On success the caller owns handle and must free it with t5_free_data.
    const int32_t code = t5_download_arc(family, &handle);
    if (code != T5_START_OK)
        return fail(start_error(code));
    // A wait that fails returns exchange_failed's status, and the handle is left to the caller.
    if (!wait_for_job(tr("Загрузка", "Download")))
        return exchange_failed();
    return 0;
}

const command_help type_help {"Использование: tovra type [параметры]\n", "Usage: tovra type [options]\n", link_rows};
const command_help curvals_help {"Использование: tovra curvals [параметры]\n", "Usage: tovra curvals [options]\n",
                                 link_rows};
const command_help erase_help {"Использование: tovra erase --yes [параметры]\n",
                               "Usage: tovra erase --yes [options]\n", erase_rows};

int cmd_type(const request &a)
{
    uint8_t family = 0;
    int status = 0;
    if (!meter_options(a, family, status))
        return status;
    bool ok = false;
    // code is read only when ok is true.
    const uint8_t code = t5_get_type(&ok);
    if (!ok)
        return exchange_failed();
    const char *name = "?";
    switch (code) {
    case 0: name = tr("стационар без часов (stat)", "stationary meter without clock (stat)"); break;
    case 1: name = tr("частотник (serv)", "frequency-pulse meter (serv)"); break;
    // Codes 2 and 3 are both printed as another family; 5 and above print as unknown.
    case 2:
    case 3: name = tr("другое семейство", "another family"); break;
    case 4: name = tr("стационар с часами (statd2)", "stationary meter with clock (statd2)"); break;
    default: name = tr("неизвестный", "unknown"); break;
    }
    std::printf("%u %s\n", code, name);
    return 0;
}

int cmd_curvals(const request &a)
{
    uint8_t family = 0;
    int status = 0;
    if (!meter_options(a, family, status))
        return status;
    uint8_t h = T5_NO_HANDLE;
    const int32_t code = t5_download_curvals(family, &h);
    if (code != T5_START_OK)
        return fail(start_error(code));
    if (!wait_for_job(tr("Текущие значения", "Current values"))) {
        const int r = exchange_failed();
        t5_free_data(h);
        return r;
    }
    // The answer's first byte is its length, counting that byte itself, capped at the 100 bytes
    // read. If answer[0] is 12, bytes 0..11 are printed.
    std::vector<uint8_t> answer(100);
    t5_data_image(h, answer.data(), 100);
    const int len = std::min<int>(answer[0], 100);
    std::printf("%s", tr("ответ:", "answer:"));
    for (int i = 0; i < len; ++i)
        std::printf(" %02x", answer[static_cast<size_t>(i)]);
    std::printf("\n");
    t5_free_data(h);
    return 0;
}

int cmd_erase(const request &a)
{
    uint8_t family = 0;
    int status = 0;
    if (!meter_options(a, family, status))
        return status;
    // --yes is checked only after the link options, so bad options are reported before a missing
    // confirmation.
    if (!a.has(o_yes))
        return fail(tr("стирание уничтожает архивы прибора; подтвердите параметром --yes",
                       "erasing destroys the meter's archives; confirm with --yes"),
                    2);
    uint8_t h = T5_NO_HANDLE;
    const int32_t code = t5_erase_arc(family, &h);
    if (code != T5_START_OK)
        return fail(start_error(code));
    const bool ok = wait_for_job(tr("Стирание", "Erase"));
    // The handle is freed whether or not the wait succeeded, before the result is acted on.
    t5_free_data(h);
    if (!ok)
        return exchange_failed();
    std::printf("%s\n", tr("архивы стерты", "archives erased"));
    return 0;
}

}  // namespace cli
