// Stand-in until the real part lands: the cave flight.
// It keeps the frame-loop contract and the end mark, drawing a labelled frame.
#include "engine3d/cueva_part.h"

#include "driver/stand_in_frame.h"

void cueva()
{
    run_stand_in_loop("cueva", part_end_mark(DemoPart::Cueva), nullptr);
}
