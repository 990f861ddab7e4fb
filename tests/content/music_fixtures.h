// The show's two modules, composed once per test program and kept.
#pragma once

#include "formats/xm.h"
#include "music/music.h"

#include <cstdint>
#include <vector>

// Composes both modules on first use, checks them, and keeps modules, verdicts and file bytes
// together so that tests can share the result.
struct ComposedModules {
    XmModule fandor, fandor2;
    std::string fandor_check, fandor2_check;     // xm_check's verdicts
    std::vector<uint8_t> fandor_file, fandor2_file;
};

inline const ComposedModules& composed_modules()
{
    static const ComposedModules m = [] {
        ComposedModules c;
        c.fandor = compose_fandor();
        c.fandor2 = compose_fandor2();
        c.fandor_check = xm_check(c.fandor);
        c.fandor2_check = xm_check(c.fandor2);
        // A module is written out only when its verdict is empty; otherwise its file stays empty
        // and the verdict says why.
        if (c.fandor_check.empty())
            c.fandor_file = xm_write(c.fandor);
        if (c.fandor2_check.empty())
            c.fandor2_file = xm_write(c.fandor2);
        return c;
    }();
    return m;
}
