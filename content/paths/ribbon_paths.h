// The two edges of the finale's blanket: key-point paths between which the
// blanket flies as a ribbon.
#pragma once

#include <cstdint>
#include <vector>

#include "engine3d/math3d.h"

// Key points every five seconds of flight (each segment is sampled into 50
// points, and the blanket slides ten of them a second).
inline constexpr int kRibbonKeyPoints = 27;
inline constexpr float kRibbonKeySeconds = 5.0f;

// side 0: ruta.nfo, side 1: ruta2.nfo.
std::vector<Vector3> ribbon_key_points(int side);
std::vector<uint8_t> make_ruta_nfo();
std::vector<uint8_t> make_ruta2_nfo();
