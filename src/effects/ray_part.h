// Ray-traced spheres with a light glow and lens flare.
#pragma once

// Runs until the song position reaches 0x1F0000. avail_320x200: whether a
// 320x200 mode exists (the driver always passes 0).
void ray(int avail_320x200);
