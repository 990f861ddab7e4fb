// Keyboard state, the millisecond tick and sleeping.
#pragma once

#include <cstdint>

enum Key : int {
    KEY_ESCAPE, KEY_F1, KEY_K, KEY_L, KEY_Z, KEY_X, KEY_Y, KEY_W, KEY_A, KEY_S, KEY_D,
    KEY_R, KEY_F, KEY_SPACE, KEY_UP, KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_PAGEUP,
    KEY_PAGEDOWN, KEY_KP_PLUS, KEY_KP_MINUS,
    KEY_COUNT
};

// Non-zero when the key is down now or was pressed since the last query of
// that key (the query clears the "pressed since" part).
int key_state(Key key);

// Milliseconds on a 32-bit clock that wraps (headless: the virtual clock).
uint32_t tick_ms();
// Waits; headless, moves the virtual clock on by that much instead.
void sleep_ms(uint32_t milliseconds);

// Key by its command-line name ("esc", "f1", "kp_plus", ...); KEY_COUNT if unknown.
Key key_from_name(const char* name);
