// The kit both modules share: drums, basses, pads, leads, plucks, chips,
// bells and textures, synthesized at build time.
#pragma once

#include <vector>

#include "formats/xm.h"

// XM instrument numbers (1-based), the same in both modules.
enum Ins : int {
    KICK = 1,
    SNARE,
    CLAP,
    HAT,
    OPENHAT,
    CRASH,
    TOM,
    BASS,      // saw bass with its filter sweep baked in
    SUB,       // sine sub bass
    PAD,       // detuned saws through a low-pass
    WARMPAD,   // soft triangles and saws, darker
    VOX,       // formant "aah" choir
    LEAD,      // supersaw lead
    SQUARE,    // square lead with vibrato
    PLUCK,
    CHIP,      // short square for arpeggio effects
    BELL,      // FM bell
    NOISE,     // band-passed noise loop for sweeps and risers
    STAB,      // minor chord stab
    BOOM,      // deep impact
    REESE,     // detuned low saws
    EPIANO,    // FM electric piano
    RIDE,
    INSTRUMENT_COUNT = RIDE
};

// The whole kit, instruments 1..INSTRUMENT_COUNT. Instruments whose entry in
// `used` (indexed by instrument number) is false are left without samples.
std::vector<XmInstrument> make_kit(const std::vector<bool>& used);
// Which instruments the module's patterns play.
std::vector<bool> instruments_used(const XmModule& m);
