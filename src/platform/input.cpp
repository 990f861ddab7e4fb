/*
 * Holds a down flag and a pressed flag for each key, set by the key_event functions and read
 * through key_state. Time and sleep calls go straight to the current backend. Key numbers index
 * both arrays, so functions that take one check it with valid first.
 */
#include "platform/input.h"

#include <cstring>

#include "platform/backend.h"

namespace {

// Like the asynchronous key-state query the parts were written for: the
// "down" part follows the key, the "pressed" part is latched by every press
// and cleared when the key is queried.
bool key_down[KEY_COUNT];
bool key_pressed[KEY_COUNT];

struct KeyName {
    const char* name;
    Key key;
};

const KeyName key_names[] = {
    {"esc", KEY_ESCAPE}, {"f1", KEY_F1},     {"k", KEY_K},         {"l", KEY_L},
    {"z", KEY_Z},        {"x", KEY_X},       {"y", KEY_Y},         {"w", KEY_W},
    {"a", KEY_A},        {"s", KEY_S},       {"d", KEY_D},         {"r", KEY_R},
    {"f", KEY_F},        {"space", KEY_SPACE}, {"up", KEY_UP},     {"down", KEY_DOWN},
    {"left", KEY_LEFT},  {"right", KEY_RIGHT}, {"pageup", KEY_PAGEUP}, {"pagedown", KEY_PAGEDOWN},
    {"kp_plus", KEY_KP_PLUS}, {"kp_minus", KEY_KP_MINUS},
};

bool valid(Key key) { return key >= 0 && key < KEY_COUNT; }

}  // namespace

int key_state(Key key)
{
    if (!valid(key))
        return 0;
    // A held key gives 0x8001 on the first query after the press and 0x8000 on the next.
    int state = (key_down[key] ? 0x8000 : 0) | (key_pressed[key] ? 1 : 0);
    key_pressed[key] = false;
    return state;
}

uint32_t tick_ms() { return platform_backend().tick_ms(); }

void sleep_ms(uint32_t milliseconds) { platform_backend().sleep_ms(milliseconds); }

Key key_from_name(const char* name)
{
    if (!name)
        return KEY_COUNT;
    for (const KeyName& k : key_names)
        if (std::strcmp(k.name, name) == 0)
            return k.key;
    return KEY_COUNT;
}

void key_event_down(Key key)
{
    if (!valid(key))
        return;
    key_down[key] = true;
    key_pressed[key] = true;
}

void key_event_up(Key key)
{
    // The pressed flag stays set, so a press and release between two queries still shows up as 1.
    if (valid(key))
        key_down[key] = false;
}

void key_event_tap(Key key)
{
    // Leaves key_down alone, so a tap needs no matching release and one query uses it up.
    if (valid(key))
        key_pressed[key] = true;
}

void key_events_reset()
{
    std::memset(key_down, 0, sizeof key_down);
    std::memset(key_pressed, 0, sizeof key_pressed);
}
