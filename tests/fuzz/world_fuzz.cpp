// Fuzz target for the world loader: any bytes go through the loader and its
// load-time checks; a world that passes them is drawn once, which must never
// read or write outside what it owns.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "driver/frame_contract.h"
#include "engine3d/camera_frame.h"
#include "engine3d/surface_cache.h"
#include "engine3d/world.h"
#include "engine3d/world_render.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static std::vector<uint16_t> picture(kFramePixels);
    if (parse_world(data, size, current_world) != WorldStatus::Ok)
        return 0;
    convert_texture_pal();
    init_world();
    // The largest cache a part opens: every surface the loader allows fits.
    init_surface_cache(1382400);
    uint16_t* saved = frame_buffer;
    frame_buffer = picture.data();
    // From the first vertex's neighbourhood towards the second, if there are two.
    const Vector3 a = current_world.vertices.empty() ? Vector3{0, 0, 0} : current_world.vertices[0];
    const Vector3 b = current_world.vertices.size() > 1 ? current_world.vertices[1] : Vector3{0, 0, 1};
    const CameraFrame frame{{a.x + 1, -a.y - 1, a.z + 1}, {b.x, -b.y, b.z}, 0.3f};
    camera_matrix_from_frame(world_view.camera, frame);
    render_world(world_view);
    frame_buffer = saved;
    shut_down_world();
    return 0;
}
