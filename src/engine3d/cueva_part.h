// The flight through the cave world.
#pragma once

// Runs until the song position reaches 0x3E0000.
void cueva();
