/*
 * Turns a failed object load into the end of the program: the status picks the message, and the
 * variant decides between the lit figure's own texts and the plain ones.
 */
#include "objects/object_failure.h"

#include <cstdio>
#include <cstdlib>

#include "driver/frame_services.h"

void fail_object_load(const ObjectLoadResult& result, ObjectVariant variant, const char* cant_load,
                      const char* too_many)
{
    const bool lit = variant == ObjectVariant::Lit;
    switch (result.status) {
    case OBJECT_TOO_MANY_OBJECTS:
        if (lit) {
            // The figure's loader stops as it always has: its line, then an abnormal end.
            std::printf("\nMuchos objectos");
            // _Exit need not flush open streams, so the line is pushed out first.
            std::fflush(stdout);
            std::_Exit(3);
        }
        fatal_error("%s", too_many);
    case OBJECT_NO_MEMORY:
        fatal_error("%s", lit ? lit_memory_message(result.array) : "Not enough memory");
    case OBJECT_NO_MATERIAL:
        fatal_error("Can't load %s", result.name);
    default:
        fatal_error("%s", cant_load);
    }
}
