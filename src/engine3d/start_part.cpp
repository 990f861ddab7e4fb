// Stand-in until the real part lands: the 3D flight through the start world.
// It keeps the frame-loop contract and the end mark, drawing a labelled frame.
#include "engine3d/start_part.h"

#include "driver/stand_in_frame.h"

void start()
{
    run_stand_in_loop("start", part_end_mark(DemoPart::Start), nullptr);
}
