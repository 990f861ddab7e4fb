// The demon picture, then the karate figure in its room.
#pragma once

// Runs until the song position reaches 0x300000.
void karateka();
