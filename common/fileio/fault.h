// For tests only: makes replacements fail at a chosen call, as if the system
// had refused it, so that every failure path runs for any user on any file
// system. Nothing outside tests includes this header.
#pragma once

namespace t5::file_fault {

// The calls of a replacement, in the order they are made.
enum class point { create, write, sync, close, rename, sync_folder };

// Until cleared, every replacement in this process that reaches the point
// fails there with the errno value.
void set(point p, int error);
void clear(point p);

// Sets a fault for the life of the object.
class scoped {
public:
    scoped(point p, int error) : p_(p) { set(p, error); }
    ~scoped() { clear(p_); }
    scoped(const scoped &) = delete;
    scoped &operator=(const scoped &) = delete;

private:
    point p_;
};

}  // namespace t5::file_fault
