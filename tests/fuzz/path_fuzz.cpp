// Fuzz target of the ray part's path reader: the file as the part's loader
// hands it over, then every sample the frames would read (past the end of a
// short path, its last one).
#include <cstddef>
#include <cstdint>

#include "effects/ray_scene.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Vector3 destination[kPathMaxSamples];
    int samples = 0;
    if (decode_path(data, size, destination, &samples) != 0)
        return 0;
    float sum = 0;
    for (int i = 0; i < kRayFreezeIndex; ++i) {
        const Vector3 p = path_sample(destination, samples, i);
        sum += p.x + p.y + p.z;
    }
    volatile float sink = sum;
    (void)sink;
    return 0;
}
