// How the two parts report a scene file that did not load.
#pragma once

#include "objects/object_scene.h"

// Ends the program with the message the failure calls for: cant_load for a
// file that cannot be read as an object ("Can't load jarron tkm
// (init_bump3d)"), the variant's out-of-memory message, "Can't load %s" for
// a shaded texture, and the object limit (the lit variant's own line on the
// standard output and exit status 3; the bump variant a fatal error).
[[noreturn]] void fail_object_load(const ObjectLoadResult& result, ObjectVariant variant, const char* cant_load,
                                   const char* too_many);
