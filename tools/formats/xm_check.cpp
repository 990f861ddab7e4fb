// Checks that an XmModule can be written as a valid XM file.
#include "formats/xm.h"

#include <cstdarg>
#include <cstdio>

namespace {

// The attribute lets the compiler check the arguments against the format string; it sits on a
// separate declaration because GCC does not accept it on a definition.
std::string message(const char* format, ...) __attribute__((format(printf, 1, 2)));

std::string message(const char* format, ...)
{
    // vsnprintf cuts a longer text at 255 characters and still ends it with a zero, so the
    // conversion to a string is bounded.
    char buffer[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

// Returns the first problem, or an empty string. The points are checked even when the envelope is
// off; the sustain and loop positions only when it is on.
std::string check_envelope(const XmEnvelope& e, const char* what, int instrument)
{
    if (e.points.size() > size_t(XM_MAX_ENVELOPE_POINTS))
        return message("instrument %d: %s envelope has %zu points (at most 12)", instrument, what, e.points.size());
    if (e.enabled && e.points.empty())
        return message("instrument %d: %s envelope is on but has no points", instrument, what);
    for (size_t i = 0; i < e.points.size(); ++i) {
        if (e.points[i].value > 64)
            return message("instrument %d: %s envelope point %zu has value %u (at most 64)", instrument, what, i,
                           unsigned(e.points[i].value));
        // Ticks must strictly rise: 0, 10, 10 is refused at point 2. Point numbers in the messages
        // count from 0.
        if (i > 0 && e.points[i].tick <= e.points[i - 1].tick)
            return message("instrument %d: %s envelope point %zu is not after the one before it", instrument, what, i);
    }
    if (!e.enabled)
        return {};
    if (e.sustain && e.sustain_point >= e.points.size())
        return message("instrument %d: %s envelope sustain point %u is past its %zu points", instrument, what,
                       unsigned(e.sustain_point), e.points.size());
    // Both ends are point indices and the end is included, so with 4 points a loop of 1..3 passes
    // and 1..4 does not. A loop on a single point is allowed.
    if (e.loop && (e.loop_start > e.loop_end || e.loop_end >= e.points.size()))
        return message("instrument %d: %s envelope loop %u..%u does not fit its %zu points", instrument, what,
                       unsigned(e.loop_start), unsigned(e.loop_end), e.points.size());
    return {};
}

std::string check_sample(const XmSample& s, int instrument, size_t index)
{
    if (s.name.size() > 22)
        return message("instrument %d sample %zu: name longer than 22 characters", instrument, index);
    if (s.volume > 64)
        return message("instrument %d sample %zu: volume %u (at most 64)", instrument, index, unsigned(s.volume));
    // An enum class variable can hold a number that none of its names has, for instance after a
    // cast from a byte, so the type is checked too.
    if (s.loop != XmLoop::None && s.loop != XmLoop::Forward && s.loop != XmLoop::PingPong)
        return message("instrument %d sample %zu: unknown loop type %u", instrument, index, unsigned(s.loop));
    if (s.data.size() > 0x3FFFFFFFu)
        return message("instrument %d sample %zu: too long", instrument, index);
    // Without a loop, loop_start and loop_length are not looked at, so leftover values there do no
    // harm to the result.
    if (s.loop != XmLoop::None) {
        if (s.loop_length == 0)
            return message("instrument %d sample %zu: loop of length 0", instrument, index);
        // The sum is made in 64 bits because in 32 bits a start of 0xFFFFFFFF plus a length of 2
        // would wrap to 1 and pass. A loop may end exactly at the end of the data: 100+50 fits 150
        // samples.
        if (uint64_t(s.loop_start) + s.loop_length > s.data.size())
            return message("instrument %d sample %zu: loop %u+%u runs past the sample's %zu samples", instrument, index,
                           unsigned(s.loop_start), unsigned(s.loop_length), s.data.size());
    }
    return {};
}

// number counts from 1, as the cells of a pattern do, so a message names the instrument the way a
// composer enters it.
std::string check_instrument(const XmInstrument& in, int number)
{
    if (in.name.size() > 22)
        return message("instrument %d: name longer than 22 characters", number);
    if (in.samples.size() > size_t(XM_MAX_SAMPLES))
        return message("instrument %d: %zu samples (at most 16)", number, in.samples.size());
    // An instrument without samples is valid. Its map is skipped, because even the default entry 0
    // would fail against a size of 0.
    if (!in.samples.empty())
        for (size_t k = 0; k < in.sample_map.size(); ++k)
            if (in.sample_map[k] >= in.samples.size())
                return message("instrument %d: note %zu maps to sample %u, it has %zu", number, k + 1,
                               unsigned(in.sample_map[k]), in.samples.size());
    for (size_t i = 0; i < in.samples.size(); ++i)
        if (std::string e = check_sample(in.samples[i], number, i); !e.empty())
            return e;
    if (std::string e = check_envelope(in.volume_envelope, "volume", number); !e.empty())
        return e;
    if (std::string e = check_envelope(in.panning_envelope, "panning", number); !e.empty())
        return e;
    if (in.fadeout > 0x0FFF)
        return message("instrument %d: fade-out %u (at most 4095)", number, unsigned(in.fadeout));
    return {};
}

bool valid_volume_column(uint8_t v)
{
    // Refuses the gaps 0x01..0x0F and 0x51..0x5F. 0x10 sets volume 0 and 0x50 sets volume 64, so
    // 0x51 would already be 65.
    return v == 0 || (v >= 0x10 && v <= 0x50) || v >= 0x60;
}

std::string check_pattern(const XmPattern& p, int number, const XmModule& m)
{
    if (p.rows < 1 || p.rows > XM_MAX_ROWS)
        return message("pattern %d: %d rows (1..256)", number, p.rows);
    // Must come before the loop: at() computes an index from row and channel without a bounds
    // check, so a short cells vector would be read past its end.
    if (p.cells.size() != size_t(p.rows) * size_t(m.channels))
        return message("pattern %d: %zu cells, %d rows x %d channels need %zu", number, p.cells.size(), p.rows,
                       m.channels, size_t(p.rows) * size_t(m.channels));
    for (int row = 0; row < p.rows; ++row)
        for (int ch = 0; ch < m.channels; ++ch) {
            const XmCell& c = p.at(row, ch, m.channels);
            if (c.note > XM_KEY_OFF)
                return message("pattern %d row %d channel %d: note %u (0..97)", number, row, ch, unsigned(c.note));
            // Equal to the size is still valid, since 0 means no instrument and numbering starts
            // at 1: a module with 3 instruments accepts 0..3.
            if (c.instrument > m.instruments.size())
                return message("pattern %d row %d channel %d: instrument %u, the module has %zu", number, row, ch,
                               unsigned(c.instrument), m.instruments.size());
            if (!valid_volume_column(c.volume))
                return message("pattern %d row %d channel %d: volume column byte 0x%02X", number, row, ch,
                               unsigned(c.volume));
            if (c.effect > 35)
                return message("pattern %d row %d channel %d: effect %u (0..35)", number, row, ch, unsigned(c.effect));
        }
    return {};
}

}  // namespace

// Stops at the first problem, so a module with several faults reports them one call at a time. The
// channel count is checked early because check_pattern multiplies by it to size and index the
// cells.
std::string xm_check(const XmModule& m)
{
    if (m.name.size() > 20)
        return message("module name longer than 20 characters");
    if (m.tracker_name.size() > 20)
        return message("tracker name longer than 20 characters");
    if (m.channels < 2 || m.channels > XM_MAX_CHANNELS || m.channels % 2 != 0)
        return message("%d channels (an even number 2..32)", m.channels);
    if (m.tempo < 1 || m.tempo > 31)
        return message("tempo %d ticks per row (1..31)", m.tempo);
    if (m.bpm < 32 || m.bpm > 255)
        return message("BPM %d (32..255)", m.bpm);
    if (m.orders.empty() || m.orders.size() > size_t(XM_MAX_ORDERS))
        return message("%zu orders (1..256)", m.orders.size());
    // The orders are known not to be empty here, so position 0 always passes; with 5 orders the
    // last valid position is 4.
    if (m.restart_position < 0 || size_t(m.restart_position) >= m.orders.size())
        return message("restart position %d outside the %zu orders", m.restart_position, m.orders.size());
    if (m.patterns.empty() || m.patterns.size() > size_t(XM_MAX_PATTERNS))
        return message("%zu patterns (1..256)", m.patterns.size());
    // Orders hold pattern indices from 0, so with 3 patterns an entry of 3 is refused. Patterns
    // that no order plays are allowed, and are still checked below.
    for (size_t i = 0; i < m.orders.size(); ++i)
        if (m.orders[i] >= m.patterns.size())
            return message("order %zu plays pattern %u, the module has %zu", i, unsigned(m.orders[i]),
                           m.patterns.size());
    if (m.instruments.size() > size_t(XM_MAX_INSTRUMENTS))
        return message("%zu instruments (at most 128)", m.instruments.size());
    for (size_t i = 0; i < m.instruments.size(); ++i)
        if (std::string e = check_instrument(m.instruments[i], int(i) + 1); !e.empty())
            return e;
    // Patterns are numbered from 0 in messages, to match the values in orders, while instruments
    // above are numbered from 1.
    for (size_t i = 0; i < m.patterns.size(); ++i)
        if (std::string e = check_pattern(m.patterns[i], int(i), m); !e.empty())
            return e;
    return {};
}
