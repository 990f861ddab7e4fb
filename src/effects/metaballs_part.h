// Metaballs polygonised with marching cubes, over the back picture.
#pragma once

#include <cstdint>

// Runs until the song position reaches 0x140000. Takes over back (640x480
// RGB565, from std::malloc) and frees it before returning.
void metaballs(uint16_t* back);
