// The serial devices of this machine, as the port box and `tovra ports` list
// them: stable /dev/serial/by-id names first (shown with the product name),
// then /dev/ttyUSB*, /dev/ttyACM* not reached by such a name, then the
// /dev/ttyS* ports that have a UART behind them (most of ttyS0..31 are
// placeholders of the 8250 driver with nothing behind).
//
// $TOVRA_DEVICE_ROOT, when set, is a folder that stands for "/" when looking
// at /dev and /sys: a fake tree for tests.
#pragma once

#include <string>
#include <vector>

namespace t5::ports {

struct serial_device {
    std::string path;   // the device path to open (under the root when one is set)
    std::string label;  // what the user sees: "FT232R USB UART (ttyUSB0)", "/dev/ttyACM0"
};

// The devices under root ("" or "/": the real system).
std::vector<serial_device> serial_devices(const std::string &root);
// The devices under $TOVRA_DEVICE_ROOT, else the real system.
std::vector<serial_device> serial_devices();

}  // namespace t5::ports
