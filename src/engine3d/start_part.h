// The opening part: a flight through the start world with a zoom blur.
#pragma once

// Runs until the song position reaches 0x50000.
void start();
