// tovra ports: the ports the window's port box offers.
#include <algorithm>
#include <cstdio>

#include "cli.h"
#include "ports/serial_ports.h"

namespace cli {

// The option table is empty, so --help is the only option this command takes.
const command_help ports_help {"Использование: tovra ports [--help]\n"
                               "Порты, которые принимает --port: COM1, COM2 и последовательные устройства\n"
                               "системы (USB-адаптеры по их постоянному имени, с названием изделия).\n",
                               "Usage: tovra ports [--help]\n"
                               "The ports --port takes: COM1, COM2 and the serial devices of the system\n"
                               "(USB adapters by their stable name, with the product name).\n",
                               {}};

int cmd_ports(const request &a)
{
    // Any positional word is an error with status 2, so nothing is listed.
    if (!a.positional.empty())
        return fail(tr("лишний параметр ", "unexpected argument ") + a.positional.front(), 2);
    const std::vector<t5::ports::serial_device> devices = t5::ports::serial_devices();
    // Starts at 4, the length of COM1 and COM2, and grows to the longest device path so the
    // product names line up in one column: paths of 12 and 20 characters pad every path to 20.
    size_t width = 4;
    for (const auto &d : devices)
        width = std::max(width, d.path.size());
    std::printf("COM1\nCOM2\n");
    for (const auto &d : devices) {
        // A device whose label is just its path prints once, without a second column.
        if (d.label == d.path)
            std::printf("%s\n", d.path.c_str());
        else
            std::printf("%-*s  %s\n", static_cast<int>(width), d.path.c_str(), d.label.c_str());
    }
    return 0;
}

}  // namespace cli
