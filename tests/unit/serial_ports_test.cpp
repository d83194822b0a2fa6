// The serial device list from a fake /dev and /sys tree.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ports/serial_ports.h"

namespace fs = std::filesystem;

namespace {

class SerialPorts : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string tmpl = (fs::temp_directory_path() / "ports-test-XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
    }
    void TearDown() override { fs::remove_all(root_); }

    void file(const std::string &rel, const std::string &content = {})
    {
        fs::create_directories((root_ / rel).parent_path());
        std::ofstream(root_ / rel) << content << "\n";
    }
    void link(const std::string &rel, const std::string &target)
    {
        fs::create_directories((root_ / rel).parent_path());
        fs::create_directory_symlink(target, root_ / rel);
    }
    std::string at(const std::string &rel) const { return (root_ / rel).string(); }

    fs::path root_;
};

TEST_F(SerialPorts, ListsStableNamesThenAdaptersThenRealUarts)
{
    for (const char *tty : {"ttyUSB0", "ttyUSB1", "ttyUSB10", "ttyUSB2", "ttyACM0", "ttyS0", "ttyS1", "ttyS2", "ttyS3",
                            "tty0", "console"})
        file(std::string("dev/") + tty);
    // An FTDI adapter whose USB device names its product in /sys.
    link("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "../../ttyUSB0");
    file("sys/devices/pci0000:00/usb1/1-1/product", "FT232R USB UART");
    fs::create_directories(root_ / "sys/devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0");
    link("sys/class/tty/ttyUSB0/device", "../../../devices/pci0000:00/usb1/1-1/1-1:1.0/ttyUSB0");
    // A board without /sys information: its name is read from the link.
    link("dev/serial/by-id/usb-Arduino_Uno_123-if00", "../../ttyACM0");
    // A link left behind by an unplugged adapter.
    link("dev/serial/by-id/usb-Gone_Adapter-if00-port0", "../../ttyUSB9");
    // ttyS0 a 16550A, ttyS1 a placeholder; ttyS2 and ttyS3 without the type
    // attribute: a pnp port with its driver, and a platform placeholder.
    file("sys/class/tty/ttyS0/type", "4");
    file("sys/class/tty/ttyS1/type", "0");
    file("sys/devices/pnp0/00:05/driver/bind");
    fs::create_directories(root_ / "sys/bus/pnp");
    link("sys/devices/pnp0/00:05/subsystem", "../../../bus/pnp");
    link("sys/class/tty/ttyS2/device", "../../../devices/pnp0/00:05");
    file("sys/devices/platform/serial8250/driver/bind");
    fs::create_directories(root_ / "sys/bus/platform");
    link("sys/devices/platform/serial8250/subsystem", "../../../bus/platform");
    link("sys/class/tty/ttyS3/device", "../../../devices/platform/serial8250");

    const auto list = t5::ports::serial_devices(root_.string());
    const std::vector<std::pair<std::string, std::string>> expected {
        {at("dev/serial/by-id/usb-Arduino_Uno_123-if00"), "Arduino Uno 123 (ttyACM0)"},
        {at("dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0"), "FT232R USB UART (ttyUSB0)"},
        {at("dev/ttyUSB1"), "/dev/ttyUSB1"},
        {at("dev/ttyUSB2"), "/dev/ttyUSB2"},
        {at("dev/ttyUSB10"), "/dev/ttyUSB10"},
        {at("dev/ttyS0"), "/dev/ttyS0"},
        {at("dev/ttyS2"), "/dev/ttyS2"},
    };
    std::vector<std::pair<std::string, std::string>> got;
    for (const auto &d : list)
        got.emplace_back(d.path, d.label);
    EXPECT_EQ(got, expected);

    // The environment variable leads to the same tree.
    ::setenv("TOVRA_DEVICE_ROOT", root_.c_str(), 1);
    EXPECT_EQ(t5::ports::serial_devices().size(), expected.size());
    ::unsetenv("TOVRA_DEVICE_ROOT");
}

TEST_F(SerialPorts, EmptyTreeListsNothing)
{
    EXPECT_TRUE(t5::ports::serial_devices(root_.string()).empty());
}

}  // namespace
