// Finding the serial devices.
#include "ports/serial_ports.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <system_error>

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace t5::ports {
namespace {

namespace fs = std::filesystem;

std::string first_line(const fs::path &file)
{
    std::ifstream in(file);
    std::string line;
    if (in)
        std::getline(in, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\n'))
        line.pop_back();
    return line;
}

// The number at the end of a name, for "ttyUSB2" before "ttyUSB10".
bool name_before(const std::string &a, const std::string &b)
{
    const auto split = [](const std::string &s) {
        size_t i = s.size();
        while (i > 0 && s[i - 1] >= '0' && s[i - 1] <= '9')
            --i;
        const long n = i < s.size() && s.size() - i < 9 ? std::strtol(s.c_str() + i, nullptr, 10) : -1;
        return std::pair(s.substr(0, i), n);
    };
    const auto x = split(a), y = split(b);
    return x.first != y.first ? x.first < y.first : x.second != y.second ? x.second < y.second : a < b;
}

std::vector<std::string> names_in(const fs::path &folder, const std::string &prefix)
{
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string n = it->path().filename().string();
        if (n.size() > prefix.size() && n.compare(0, prefix.size(), prefix) == 0)
            names.push_back(n);
    }
    std::sort(names.begin(), names.end(), name_before);
    return names;
}

// The product name the USB device behind a tty gives: the first "product"
// file up the tty's device folders in /sys.
std::string usb_product(const fs::path &sys, const std::string &tty)
{
    std::error_code ec;
    fs::path dir = fs::canonical(sys / "class" / "tty" / tty / "device", ec);
    if (ec)
        return {};
    const fs::path sys_root = fs::weakly_canonical(sys, ec);
    for (int depth = 0; depth < 8 && dir.has_relative_path() && dir != sys_root; ++depth, dir = dir.parent_path()) {
        const std::string product = first_line(dir / "product");
        if (!product.empty())
            return product;
    }
    return {};
}

// "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0" -> "FTDI FT232R USB UART A50285BI".
std::string name_from_id(std::string id)
{
    for (const char *bus : {"usb-", "pci-", "platform-"})
        if (id.rfind(bus, 0) == 0) {
            id.erase(0, std::char_traits<char>::length(bus));
            break;
        }
    if (const size_t cut = id.rfind("-if"); cut != std::string::npos && cut > 0)
        id.erase(cut);
    std::replace(id.begin(), id.end(), '_', ' ');
    return id;
}

// Whether a ttyS port has a UART behind it. The kernel's "type" attribute
// (a PORT_* number) says so directly; without it the port is asked
// (TIOCGSERIAL); when it cannot be opened, a port whose device belongs to a
// real bus (pnp, pci, ...) with a driver bound counts, the 8250 driver's
// placeholders on the platform bus do not.
bool has_uart(const fs::path &dev, const fs::path &sys, const std::string &tty)
{
    const fs::path node = sys / "class" / "tty" / tty;
    const std::string type = first_line(node / "type");
    if (!type.empty())
        return type != "0";
    const int fd = ::open((dev / tty).c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        serial_struct info {};
        const int r = ::ioctl(fd, TIOCGSERIAL, &info);
        ::close(fd);
        if (r == 0)
            return info.type != PORT_UNKNOWN;
    }
    std::error_code ec;
    if (!fs::exists(node / "device" / "driver", ec))
        return false;
    const fs::path subsystem = fs::read_symlink(node / "device" / "subsystem", ec);
    return !ec && subsystem.filename() != "platform";
}

}  // namespace

std::vector<serial_device> serial_devices(const std::string &root)
{
    const fs::path base = root.empty() ? fs::path("/") : fs::path(root);
    const fs::path dev = base / "dev", sys = base / "sys";
    // The path a user knows: /dev/... without the test root.
    const auto shown = [&](const fs::path &p) {
        const std::string s = p.lexically_relative(base).generic_string();
        return "/" + s;
    };

    std::vector<serial_device> list;
    std::set<std::string> reached;  // the tty names a by-id link leads to
    std::error_code ec;
    std::vector<std::string> ids;
    for (fs::directory_iterator it(dev / "serial" / "by-id", ec), end; !ec && it != end; it.increment(ec))
        ids.push_back(it->path().filename().string());
    std::sort(ids.begin(), ids.end());
    for (const std::string &id : ids) {
        const fs::path link = dev / "serial" / "by-id" / id;
        std::error_code e;
        const fs::path target = fs::canonical(link, e);
        if (e)
            continue;  // a link to nothing
        const std::string tty = target.filename().string();
        reached.insert(tty);
        std::string product = usb_product(sys, tty);
        if (product.empty())
            product = name_from_id(id);
        list.push_back({link.string(), product + " (" + tty + ")"});
    }
    for (const char *prefix : {"ttyUSB", "ttyACM"})
        for (const std::string &tty : names_in(dev, prefix))
            if (!reached.count(tty))
                list.push_back({(dev / tty).string(), shown(dev / tty)});
    for (const std::string &tty : names_in(dev, "ttyS"))
        if (has_uart(dev, sys, tty))
            list.push_back({(dev / tty).string(), shown(dev / tty)});
    return list;
}

std::vector<serial_device> serial_devices()
{
    const char *root = std::getenv("TOVRA_DEVICE_ROOT");
    return serial_devices(root ? root : "");
}

}  // namespace t5::ports
