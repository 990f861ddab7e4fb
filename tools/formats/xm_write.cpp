// Writes XmModule as a FastTracker 2 extended module, version 1.04.
#include "formats/xm.h"

#include "formats/bytes.h"

namespace {

// Serialises a module into one growing byte buffer, front to back with no seeking: song header,
// order table, packed patterns, then instruments with their samples. Since nothing is patched
// afterwards, a size or count must be known before the data it describes, so patterns are packed
// into a side buffer first and the header lengths are constants. Those constants must agree with
// the fields the functions write, because a reader uses them to find the next block.
constexpr uint32_t HEADER_SIZE = 276;            // counted from offset 60, with the 256-byte order table
constexpr uint32_t PATTERN_HEADER_SIZE = 9;
constexpr uint32_t INSTRUMENT_HEADER_SIZE = 263; // with samples
constexpr uint32_t EMPTY_INSTRUMENT_HEADER_SIZE = 29;
constexpr uint32_t SAMPLE_HEADER_SIZE = 40;

// A zero field counts as absent and is left out, its clear mask bit telling the reader so. Note 49
// with instrument 1 becomes 0x83, 49, 1, and an empty cell is the single byte 0x80.
void write_cell(ByteWriter& w, const XmCell& c)
{
    uint8_t mask = 0;
    int present = 0;
    if (c.note) { mask |= 0x01; ++present; }
    if (c.instrument) { mask |= 0x02; ++present; }
    if (c.volume) { mask |= 0x04; ++present; }
    if (c.effect) { mask |= 0x08; ++present; }
    if (c.param) { mask |= 0x10; ++present; }
    if (present == 5) {
        // Uncompressed: five bytes, the first (the note) has bit 7 clear.
        w.u8(c.note); w.u8(c.instrument); w.u8(c.volume); w.u8(c.effect); w.u8(c.param);
        return;
    }
    w.u8(0x80 | mask);
    if (c.note) w.u8(c.note);
    if (c.instrument) w.u8(c.instrument);
    if (c.volume) w.u8(c.volume);
    if (c.effect) w.u8(c.effect);
    if (c.param) w.u8(c.param);
}

void write_pattern(ByteWriter& w, const XmPattern& p, int channels)
{
    // The size field precedes the cells and holds 16 bits, so the packed cells may take at most
    // 65535 bytes; 64 empty rows of 8 channels take 512.
    ByteWriter packed;
    for (int row = 0; row < p.rows; ++row)
        for (int ch = 0; ch < channels; ++ch)
            write_cell(packed, p.at(row, ch, channels));
    w.u32(PATTERN_HEADER_SIZE);
    w.u8(0);  // packing type
    w.u16(uint32_t(p.rows));
    w.u16(uint32_t(packed.size()));
    w.append(packed.bytes);
}

uint8_t envelope_type(const XmEnvelope& e)
{
    return uint8_t((e.enabled ? 1 : 0) | (e.sustain ? 2 : 0) | (e.loop ? 4 : 0));
}

void write_envelope_points(ByteWriter& w, const XmEnvelope& e)
{
    // Unused slots are zero-filled so that the fields after the points stay at fixed offsets; the
    // real point counts are written separately.
    for (int i = 0; i < XM_MAX_ENVELOPE_POINTS; ++i) {
        if (size_t(i) < e.points.size()) {
            w.u16(e.points[size_t(i)].tick);
            w.u16(e.points[size_t(i)].value);
        } else {
            w.u16(0);
            w.u16(0);
        }
    }
}

void write_sample_header(ByteWriter& w, const XmSample& s)
{
    const uint32_t bytes_per_sample = s.sixteen_bit ? 2 : 1;
    const bool looped = s.loop != XmLoop::None;
    // Lengths count bytes in the file but elements in memory: 1000 values make 2000 for a 16-bit
    // sample, 1000 for an 8-bit one.
    w.u32(uint32_t(s.data.size()) * bytes_per_sample);
    w.u32(looped ? s.loop_start * bytes_per_sample : 0);
    w.u32(looped ? s.loop_length * bytes_per_sample : 0);
    w.u8(s.volume);
    w.u8(uint8_t(s.finetune));
    w.u8(uint8_t(uint8_t(s.loop) | (s.sixteen_bit ? 0x10 : 0)));
    w.u8(s.panning);
    w.u8(uint8_t(s.relative_note));
    w.u8(0);  // reserved
    w.text(s.name, 22);
}

// Sample data is stored as differences from the previous sample.
void write_sample_data(ByteWriter& w, const XmSample& s)
{
    if (s.sixteen_bit) {
        // Unsigned subtraction wraps modulo 65536, so any jump fits: 30000 to -30000 stores 5536,
        // and adding that back wraps to -30000.
        int16_t previous = 0;
        for (int16_t v : s.data) {
            w.u16(uint16_t(uint16_t(v) - uint16_t(previous)));
            previous = v;
        }
    } else {
        int8_t previous = 0;
        for (int16_t v : s.data) {
            // Memory holds 16-bit values at either depth. The high byte is taken before
            // differencing, so the lost low bits do not add up: 0x1234, 0x1300 store 0x12, 0x01.
            const int8_t v8 = int8_t(v >> 8);
            w.u8(uint8_t(uint8_t(v8) - uint8_t(previous)));
            previous = v8;
        }
    }
}

void write_instrument(ByteWriter& w, const XmInstrument& in)
{
    const size_t start = w.size();
    if (in.samples.empty()) {
        w.u32(EMPTY_INSTRUMENT_HEADER_SIZE);
        w.text(in.name, 22);
        w.u8(0);   // type
        w.u16(0);  // no samples
        return;
    }
    w.u32(INSTRUMENT_HEADER_SIZE);
    w.text(in.name, 22);
    w.u8(0);
    w.u16(uint32_t(in.samples.size()));
    w.u32(SAMPLE_HEADER_SIZE);
    for (uint8_t m : in.sample_map)
        w.u8(m);
    write_envelope_points(w, in.volume_envelope);
    write_envelope_points(w, in.panning_envelope);
    w.u8(uint32_t(in.volume_envelope.points.size()));
    w.u8(uint32_t(in.panning_envelope.points.size()));
    w.u8(in.volume_envelope.sustain_point);
    w.u8(in.volume_envelope.loop_start);
    w.u8(in.volume_envelope.loop_end);
    w.u8(in.panning_envelope.sustain_point);
    w.u8(in.panning_envelope.loop_start);
    w.u8(in.panning_envelope.loop_end);
    w.u8(envelope_type(in.volume_envelope));
    w.u8(envelope_type(in.panning_envelope));
    w.u8(in.vibrato_type);
    w.u8(in.vibrato_sweep);
    w.u8(in.vibrato_depth);
    w.u8(in.vibrato_rate);
    w.u16(in.fadeout);
    // Padding is measured from this instrument's start, since the buffer already holds everything
    // before it.
    while (w.size() - start < INSTRUMENT_HEADER_SIZE)
        w.u8(0);  // reserved
    // The headers of all samples come before the first sample's data, so the two loops cannot be
    // merged.
    for (const XmSample& s : in.samples)
        write_sample_header(w, s);
    for (const XmSample& s : in.samples)
        write_sample_data(w, s);
}

}  // namespace

std::vector<uint8_t> xm_write(const XmModule& m)
{
    ByteWriter w;
    w.text("Extended Module: ", 17);
    w.text(m.name, 20);
    w.u8(0x1A);
    w.text(m.tracker_name, 20);
    w.u16(0x0104);
    w.u32(HEADER_SIZE);
    w.u16(uint32_t(m.orders.size()));
    w.u16(uint32_t(m.restart_position));
    w.u16(uint32_t(m.channels));
    w.u16(uint32_t(m.patterns.size()));
    w.u16(uint32_t(m.instruments.size()));
    w.u16(m.linear_frequency ? 1 : 0);
    w.u16(uint32_t(m.tempo));
    w.u16(uint32_t(m.bpm));
    for (int i = 0; i < XM_MAX_ORDERS; ++i)
        w.u8(size_t(i) < m.orders.size() ? m.orders[size_t(i)] : 0);
    for (const XmPattern& p : m.patterns)
        write_pattern(w, p, m.channels);
    for (const XmInstrument& in : m.instruments)
        write_instrument(w, in);
    return w.bytes;
}

XmInstrument xm_single_sample_instrument(const std::string& name, XmSample sample)
{
    XmInstrument in;
    in.name = name;
    in.samples.push_back(std::move(sample));
    // Every key maps to sample 0, the only one.
    in.sample_map.fill(0);
    return in;
}
