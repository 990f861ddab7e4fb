// The finale: the waving blanket that carries the credits, on the second module.
#pragma once

// Counts the Song position from pattern 32 of the second module (sets
// base_pattern to 32 and base_row to 0) and runs until it reaches 0x140000.
void blanket(int xres, int yres);
