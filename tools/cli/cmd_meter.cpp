// Exchanges with a meter: download, type query, current values, erase.
#include <cstdio>
#include <vector>

#include "cli.h"
#include "tovracom.h"

namespace cli {
namespace {

const std::vector<std::string> link_values = {"--port", "--speed", "--address", "--timeout", "--family"};

const char *link_help_ru =
    "  --port P       COM1, COM2 или путь устройства (/dev/ttyUSB0, /dev/pts/3); по умолчанию COM1\n"
    "  --speed B      скорость, бит/с (600 ... 115200); по умолчанию 2400\n"
    "  --family F     statd2 (по умолчанию), serv или stat\n"
    "  --address N    сетевой адрес прибора 0..31 (включает адресацию)\n"
    "  --timeout S    время ожидания ответа, с (по умолчанию 2)\n";
const char *link_help_en =
    "  --port P       COM1, COM2 or a device path (/dev/ttyUSB0, /dev/pts/3); default COM1\n"
    "  --speed B      bit rate (600 ... 115200); default 2400\n"
    "  --family F     statd2 (default), serv or stat\n"
    "  --address N    the meter's network address 0..31 (turns addressing on)\n"
    "  --timeout S    response timeout in seconds (default 2)\n";

// Parses the options of a meter command; prints help when asked.
bool meter_options(int argc, char **argv, const char *usage_ru, const char *usage_en,
                   std::vector<std::string> values, std::vector<std::string> flags, args &a, uint8_t &family,
                   int &exit_status)
{
    values.insert(values.end(), link_values.begin(), link_values.end());
    flags.push_back("--help");
    std::string error;
    if (!parse(argc, argv, values, flags, a, error)) {
        exit_status = fail(error, 2);
        return false;
    }
    if (a.has("--help")) {
        std::printf("%s%s", tr(usage_ru, usage_en), tr(link_help_ru, link_help_en));
        exit_status = 0;
        return false;
    }
    if (!a.positional.empty()) {
        exit_status = fail(tr("лишний аргумент ", "unexpected argument ") + a.positional.front(), 2);
        return false;
    }
    if (!apply_link_options(a, error) || !family_code(a, family, error)) {
        exit_status = fail(error, 2);
        return false;
    }
    return true;
}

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
int exchange_failed()
{
    std::string msg = state_text(t5_svaz_state());
    const std::string why = port_problem();
    if (!why.empty())
        msg += " (" + why + ")";
    return fail(msg);
}

}  // namespace

// Shared by download and info: runs a download and returns its handle.
int run_download(const args &, uint8_t family, uint8_t &handle)
{
    const int32_t code = t5_download_arc(family, &handle);
    if (code != T5_START_OK)
        return fail(start_error(code));
    if (!wait_for_job(tr("Загрузка", "Download")))
        return exchange_failed();
    return 0;
}

int cmd_type(int argc, char **argv)
{
    args a;
    uint8_t family = 0;
    int status = 0;
    if (!meter_options(argc, argv, "Использование: tovra type [параметры]\n", "Usage: tovra type [options]\n", {}, {},
                       a, family, status))
        return status;
    bool ok = false;
    const uint8_t code = t5_get_type(&ok);
    if (!ok)
        return exchange_failed();
    const char *name = "?";
    switch (code) {
    case 0: name = tr("стационар без часов (stat)", "stationary meter without clock (stat)"); break;
    case 1: name = tr("частотник (serv)", "frequency-pulse meter (serv)"); break;
    case 2:
    case 3: name = tr("другое семейство", "another family"); break;
    case 4: name = tr("стационар с часами (statd2)", "stationary meter with clock (statd2)"); break;
    default: name = tr("неизвестный", "unknown"); break;
    }
    std::printf("%u %s\n", code, name);
    return 0;
}

int cmd_curvals(int argc, char **argv)
{
    args a;
    uint8_t family = 0;
    int status = 0;
    if (!meter_options(argc, argv, "Использование: tovra curvals [параметры]\n", "Usage: tovra curvals [options]\n",
                       {}, {}, a, family, status))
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

int cmd_erase(int argc, char **argv)
{
    args a;
    uint8_t family = 0;
    int status = 0;
    if (!meter_options(argc, argv,
                       "Использование: tovra erase --yes [параметры]\n  --yes          подтверждение: архивы будут "
                       "стерты\n",
                       "Usage: tovra erase --yes [options]\n  --yes          confirm: the archives will be erased\n",
                       {}, {"--yes"}, a, family, status))
        return status;
    if (!a.has("--yes"))
        return fail(tr("стирание уничтожает архивы прибора; подтвердите параметром --yes",
                       "erasing destroys the meter's archives; confirm with --yes"),
                    2);
    uint8_t h = T5_NO_HANDLE;
    const int32_t code = t5_erase_arc(family, &h);
    if (code != T5_START_OK)
        return fail(start_error(code));
    const bool ok = wait_for_job(tr("Стирание", "Erase"));
    t5_free_data(h);
    if (!ok)
        return exchange_failed();
    std::printf("%s\n", tr("архивы стерты", "archives erased"));
    return 0;
}

}  // namespace cli
