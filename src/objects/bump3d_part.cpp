// Stand-in until the real part lands: the bump-mapped vase over the logo.
// init_bump3d prepares nothing yet; bump3d keeps the frame-loop contract and
// the end mark, drawing a labelled frame over the darkened logo.
#include "objects/bump3d_part.h"

#include "driver/stand_in_frame.h"

void init_bump3d()
{
}

void bump3d(uint16_t* logo)
{
    run_stand_in_loop("bump3d", part_end_mark(DemoPart::Bump3d), logo);
}
