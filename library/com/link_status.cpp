/*
 * Builds the library's one status object on first call.
 */
#include "com/link_status.h"

namespace t5 {

link_status &status()
{
    static link_status s;
    return s;
}

}  // namespace t5
