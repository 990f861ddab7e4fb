// Fuzz target for the camera path reader: any bytes go through the reader
// as load_camera uses it, and every frame of a path it accepts is turned
// into a view matrix.
#include <cstddef>
#include <cstdint>

#include "engine3d/world_camera.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    WorldCamera camera;
    if (!parse_camera(data, size, camera))
        return 0;
    FlightSpeeds speeds;
    Matrix4 m;
    matrix_identity(m);
    for (uint32_t i = 0; i <= camera.frames.size() && i < 4096; ++i)
        update_camera(camera, speeds, m, i);
    free_camera(camera);
    return 0;
}
