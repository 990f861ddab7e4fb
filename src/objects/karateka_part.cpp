// Stand-in until the real part lands: the demon picture and the karate fight.
// It keeps the frame-loop contract and the end mark, drawing a labelled frame.
#include "objects/karateka_part.h"

#include "driver/stand_in_frame.h"

void karateka()
{
    run_stand_in_loop("karateka", part_end_mark(DemoPart::Karateka), nullptr);
}
