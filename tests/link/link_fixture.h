// Shared set-up of the device tests: a simulator on a pseudo-terminal that
// the library's COM1 points at.
#pragma once

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/sim_process.h"
#include "tovracom.h"

namespace devtest {

// Waits for the running job to end; false when it outlives the limit.
inline bool wait_job(std::chrono::milliseconds limit = std::chrono::seconds(30))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!t5_comwork_finished()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

inline std::vector<uint8_t> read_file(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Frees every data set, so each test starts from an empty table.
inline void free_all()
{
    for (int h = 0; h <= 100; ++h)
        t5_free_data(static_cast<uint8_t>(h));
}

// The simulator's log once it holds the text (the host may finish its last
// write before the simulator has read it), or as it is after a second.
inline std::string log_with(const testsupport::sim_process &sim, const std::string &text)
{
    std::string log;
    for (int i = 0; i < 200; ++i) {
        log = sim.log();
        if (log.find(text) != std::string::npos)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return log;
}

class LinkTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (!t5_comwork_finished()) {
            t5_break_obmen();
            wait_job();
        }
        free_all();
        t5_deactivate_tovra_network();
        t5_set_network_adr(0);
        t5_timeout(2.0f);
        t5_set_port_device(0, nullptr);
        sim_.reset();
    }

    // Starts the simulator and points COM1 at it, at the given divisor key.
    testsupport::sim_process &start_sim(std::vector<std::string> args, uint16_t divisor = 2)
    {
        sim_ = std::make_unique<testsupport::sim_process>(std::move(args));
        t5_set_port_device(0, sim_->device().c_str());
        t5_set_port(0, divisor);
        return *sim_;
    }

    std::unique_ptr<testsupport::sim_process> sim_;
};

}  // namespace devtest
