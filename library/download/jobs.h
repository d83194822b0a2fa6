// Job threads: each long exchange runs on a thread owned by its data set.
#pragma once

#include <cstdint>
#include <thread>

#include "com/engine.h"
#include "download/datasets.h"

namespace t5 {

enum class job_body : uint8_t { download_arc, download_curvals, erase };

// A job thread starts running when it is created and is joined when it is
// destroyed (by t5_free_data, or when the library unloads).
class tjob_thread {
public:
    tjob_thread(data_set &set, const tcom_pribor_envir &engine);
    virtual ~tjob_thread();
    tjob_thread(const tjob_thread &) = delete;
    tjob_thread &operator=(const tjob_thread &) = delete;

    // Waits until the job has ended; must run before the object goes away.
    void join();

protected:
    void start();
    virtual bool run() = 0;  // the exchange; true after state 10
    data_set &set_;
    const tcom_pribor_envir &engine_;

private:
    std::thread thread_;
};

class tdownload_arc_thread final : public tjob_thread {
public:
    tdownload_arc_thread(data_set &set, const tcom_pribor_envir &engine) : tjob_thread(set, engine) { start(); }
private:
    bool run() override;
};

class tdownload_curvals_thread final : public tjob_thread {
public:
    tdownload_curvals_thread(data_set &set, const tcom_pribor_envir &engine) : tjob_thread(set, engine) { start(); }
private:
    bool run() override;
};

// Runs the family's eraser.
class terase_arc_thread final : public tjob_thread {
public:
    terase_arc_thread(data_set &set, const tcom_pribor_envir &engine) : tjob_thread(set, engine) { start(); }
private:
    bool run() override;
};

// Creates the job object of that kind and attaches it to the data set.
void start_job(data_set &set, job_body body, const tcom_pribor_envir &engine);

// The start exports: kind 0 download, 1 current values, 2 erase.
int32_t start_exchange_job(uint8_t kind, uint8_t type_code, uint8_t *handle);

}  // namespace t5
