// The show's two modules, composed in code.
#pragma once

#include "formats/xm.h"

XmModule compose_fandor();   // parts 1 to 8, patterns 0..66 in order
XmModule compose_fandor2();  // the finale, order list 32..52
