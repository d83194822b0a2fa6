// How the archive model talks back to whoever shows it: messages for a
// message box and the progress of long loops for a please-wait window.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace t5::archive {

// A message for the user: the pool text id and the fixed caption of its box
// ("ERROR", "ERROR !", "Error", "Warning"). The text is looked up in the
// current language by the receiver.
using message_sink = std::function<void(int32_t text_id, std::string_view caption)>;

// Progress of a loop over records. The default does nothing.
class progress_sink {
public:
    virtual ~progress_sink() = default;
    // caption is the full title (pool text and archive number); maximum is
    // the last position, 0 when there is nothing to step through.
    virtual void begin(const std::string &caption, int32_t maximum) { (void)caption, (void)maximum; }
    virtual void step(int32_t position) { (void)position; }
    virtual void end() {}
};

}  // namespace t5::archive
