// Stand-in until the real part lands: the metaballs over the back picture.
// It keeps the frame-loop contract, the end mark and the ownership of the back
// picture (taken over and freed), drawing a labelled frame over it.
#include "effects/metaballs_part.h"

#include <cstdlib>

#include "driver/stand_in_frame.h"

void metaballs(uint16_t* back)
{
    run_stand_in_loop("metaballs", part_end_mark(DemoPart::Metaballs), back);
    std::free(back);
}
