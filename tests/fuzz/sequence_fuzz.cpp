// Fuzz target: a sequence file opened against a small fixed scene (a root
// with two animated children) in the layout the first input byte picks, then
// played to its end as the vase and the figure play theirs.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "objects/object_scene.h"
#include "objects/object_sequence.h"

namespace {

void put16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}
void put32(std::vector<uint8_t>& out, uint32_t v)
{
    put16(out, v);
    put16(out, v >> 16);
}
void putf(std::vector<uint8_t>& out, float f)
{
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    put32(out, bits);
}

// Two one-triangle objects; entity 0 the root with children 1 and 2.
std::vector<uint8_t> scene_file()
{
    std::vector<uint8_t> f;
    put16(f, 2), put16(f, 0), put16(f, 0), put16(f, 0);
    for (int o = 0; o < 2; ++o) {
        put16(f, 3);
        const float v[9] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        for (float x : v)
            putf(f, x);
        put16(f, 1);
        put16(f, 0), put16(f, 1), put16(f, 2);
        for (float x : {0.0f, 0.0f, 1.0f, 0.0f})
            putf(f, x);
        for (int k = 0; k < 3; ++k)
            putf(f, 0), putf(f, 0), putf(f, 1);
        f.push_back(0);
        put16(f, 0);
    }
    put32(f, 3);
    const int32_t objects[3] = {-1, 0, 1};
    for (int e = 0; e < 3; ++e) {
        put32(f, uint32_t(objects[e]));
        const float frame[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
        for (float x : frame)
            putf(f, x);
        if (e == 0) {
            put32(f, 2), put32(f, 1), put32(f, 2);
        } else {
            put32(f, 0);
        }
    }
    return f;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    static ObjectScene scene;
    static const std::vector<uint8_t> file = scene_file();
    object_scene_reset(scene, ObjectVariant::Bump);
    if (load_object(scene, file.data(), file.size(), 0, 0, 0, archive_material_source()).status != OBJECT_OK)
        std::abort();
    const SequenceLayout layout = data[0] & 1 ? SequenceLayout::Compact : SequenceLayout::Full;
    std::vector<uint8_t> image(data + 1, data + size);
    Sequence sequence;
    if (open_sequence(sequence, image.data(), image.size(), layout, scene)) {
        // Every frame due at once (up to a few minutes' worth), then a few
        // more calls past that.
        const uint32_t frames = sequence.frame_count < 5000 ? sequence.frame_count : 5000;
        start_sequence_clock(sequence, 0.0f);
        for (int call = 0; call < 3; ++call) {
            accumulate_sequence(sequence, float(frames) / 9.0f + float(call));
            apply_due_frames(sequence, scene);
        }
        if (sequence.frame_count <= 5000 && sequence.frame != sequence.frame_count)
            std::abort();
    }
    object_scene_free(scene);
    return 0;
}
