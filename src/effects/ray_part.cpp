// Stand-in until the real part lands: the ray-traced spheres.
// It keeps the frame-loop contract and the end mark, drawing a labelled frame.
#include "effects/ray_part.h"

#include "driver/stand_in_frame.h"

void ray(int avail_320x200)
{
    (void)avail_320x200;
    run_stand_in_loop("ray", part_end_mark(DemoPart::Ray), nullptr);
}
