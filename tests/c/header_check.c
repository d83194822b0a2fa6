/* The public header compiles as C and the exports bind by ordinal. */
#include <stdio.h>
#include <string.h>

#include "tovracom.h"

int main(void)
{
    typedef bool (*finished_fn)(void);
    finished_fn finished;
    const void *p = t5_export_by_ordinal(50);
    memcpy(&finished, &p, sizeof finished);
    if (!p || finished != t5_comwork_finished) {
        fprintf(stderr, "ordinal 50 does not bind t5_comwork_finished\n");
        return 1;
    }
    if (t5_export_by_ordinal(9999) != NULL) {
        fprintf(stderr, "unknown ordinal bound\n");
        return 1;
    }
    return finished() ? 0 : 1;
}
