// Pictures for the worlds' textures, painted with the imaging toolkit. All of
// them tile: their left and right, top and bottom edges meet without seams.
// The engine has no lighting, so light and shadow are painted in: `light` is
// how much of the scene's light falls on the surface (0 deep shadow .. 1 full
// light), and each world uses a few levels of the same material.
#pragma once

#include "imaging/canvas.h"

// The hall of columns: sandstone in warm light, blue-grey in shadow.
Canvas paint_hall_floor(float light);    // 128x128: large polished tiles
Canvas paint_hall_wall(float light);     // 128x128: ashlar courses
Canvas paint_hall_column(float light);   // 32x32: fluted shaft
Canvas paint_hall_ceiling();             // 128x128: dark coffers
Canvas paint_hall_trim(float light);     // 64x64: carved band for arches and plinths
Canvas paint_hall_window();              // 32x64: tall glowing pane
Canvas paint_gateway_light();            // 128x128: the bright sky beyond the gate

// The cave: rock at several light levels, a warm variant lit by the crack,
// crystals, water and the crack itself.
Canvas paint_cave_rock(float light, int seed);  // 128x128
Canvas paint_cave_rock_warm(float light);       // 128x128: rock in the light of the crack
Canvas paint_cave_rock_cold(float light);       // 128x128: rock in the crystals' glow
Canvas paint_cave_crystal();                    // 64x64
Canvas paint_cave_water();                      // 128x128
Canvas paint_cave_crack();                      // 64x64: daylight through the ceiling
Canvas paint_cave_daylight();                   // 64x64: the haze of day at the cave's mouth
