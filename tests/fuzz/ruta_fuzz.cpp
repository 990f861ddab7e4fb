// A ball's path (ruta0.dat to ruta2.dat) as the metaballs load it: the check,
// then every sample the part may read, as it reads them.
#include <cstddef>
#include <cstdint>

#include "effects/metaballs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    uint32_t count = 0;
    if (check_meta_path(data, size, count) != META_DATA_OK)
        return 0;
    float sum = 0;
    for (uint32_t s = 0; s < kPathSamplesUsed; s += 7) {
        const Vector3 p = meta_path_sample(data, count, s);
        sum += p.x + p.y + p.z;
    }
    volatile float keep = sum;
    (void)keep;
    return 0;
}
