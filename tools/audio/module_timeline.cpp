/*
 * Builds a table of order start times by seeking a loaded module to row 0 of each order, then uses
 * it to put a time on each mark. The table has to be complete before the marks are handled,
 * because timeline_find_mark searches it. The module stays open until then, since a mark inside an
 * order needs one more seek.
 */
#include "audio/module_timeline.h"

#include "audio/module_load.h"

#include <libopenmpt/libopenmpt.h>

std::string module_timeline(const uint8_t* data, size_t size, int base_pattern, const std::vector<uint32_t>& marks,
                            ModuleTimeline& timeline)
{
    timeline = {};
    std::string error;
    openmpt_module* mod = module_open(data, size, &error, nullptr);
    if (!mod)
        return error;
    const int orders = openmpt_module_get_num_orders(mod);
    timeline.duration_s = openmpt_module_get_duration_seconds(mod);
    for (int o = 0; o < orders; ++o) {
        ModuleOrderTime t;
        t.order = o;
        t.pattern = openmpt_module_get_order_pattern(mod, o);
        t.rows = openmpt_module_get_pattern_num_rows(mod, t.pattern);
        // Setting the position plays the song up to it, so the time includes
        // every tempo and BPM change on the way.
        t.start_s = openmpt_module_set_position_order_row(mod, o, 0);
        timeline.orders.push_back(t);
    }
    for (size_t i = 0; i < timeline.orders.size(); ++i) {
        const double end = i + 1 < timeline.orders.size() ? timeline.orders[i + 1].start_s : timeline.duration_s;
        timeline.orders[i].length_s = end - timeline.orders[i].start_s;
    }
    // One time is pushed per mark, in the order given and -1 when not found, so callers can match
    // results by index.
    for (uint32_t mark : marks) {
        int order = 0, row = 0;
        double t = -1;
        if (timeline_find_mark(timeline, base_pattern, mark, order, row))
            t = row == 0 ? timeline.orders[size_t(order)].start_s : openmpt_module_set_position_order_row(mod, order, row);
        timeline.mark_s.push_back(t);
    }
    openmpt_module_destroy(mod);
    return {};
}

bool timeline_find_mark(const ModuleTimeline& timeline, int base_pattern, uint32_t mark, int& order, int& row)
{
    for (const ModuleOrderTime& t : timeline.orders) {
        // Same wrap-around arithmetic as the program's clock: patterns below
        // the base read as huge positions.
        const uint32_t first = uint32_t(t.pattern - base_pattern) * 0x10000u;
        // A position that jumps over the mark reaches it at row 0: after pattern 0, pattern 2
        // (base 0) starts at 0x20000, past mark 0x10005.
        if (first >= mark) {
            order = t.order;
            row = 0;
            return true;
        }
        // Mark 0x10005 lies in a 64-row pattern 1, which spans 0x10000 to 0x1003F, giving row 5.
        // The rows test is needed because 0 rows at position 0 would wrap to 0xFFFFFFFF and match.
        if (first + uint32_t(t.rows - 1) >= mark && t.rows > 0) {
            order = t.order;
            row = int(mark - first);
            return true;
        }
    }
    return false;
}
