// Stand-in until the real part lands: the particle glow.
// It keeps the frame-loop contract and the end mark, drawing a labelled frame.
#include "effects/particle_part.h"

#include "driver/stand_in_frame.h"

void part(int avail_320x200)
{
    (void)avail_320x200;
    run_stand_in_loop("part", part_end_mark(DemoPart::Particles), nullptr);
}
