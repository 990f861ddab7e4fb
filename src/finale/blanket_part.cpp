// Stand-in until the real part lands: the blanket finale with the credits.
// It moves the music clock's base to pattern 32 of the second module as the
// finale does, keeps the frame-loop contract and the end mark, and draws a
// labelled frame.
#include "finale/blanket_part.h"

#include "driver/frame_contract.h"
#include "driver/stand_in_frame.h"

void blanket(int xres, int yres)
{
    (void)xres;
    (void)yres;
    base_pattern = 32;
    base_row = 0;
    run_stand_in_loop("blanket", part_end_mark(DemoPart::Blanket), nullptr);
}
