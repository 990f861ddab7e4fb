// The particle glow.
#pragma once

// Runs until the song position reaches 0x420000. avail_320x200: whether a
// 320x200 mode exists (the driver always passes 0).
void part(int avail_320x200);
