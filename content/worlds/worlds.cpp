#include "worlds/worlds.h"

#include <stdexcept>
#include <string>

#include "formats/cam_write.h"
#include "formats/wrl.h"

namespace {

CompiledWorld compiled(const Scene& scene, const char* name)
{
    CompileResult r = compile_world(scene);
    if (!r.problem.empty())
        throw std::runtime_error(std::string(name) + ": " + r.problem);
    return std::move(r.world);
}

std::vector<uint8_t> world_file(const CompiledWorld& world) { return wrl_write(compiled_to_wrl(world)); }

}  // namespace

const CompiledWorld& start_world()
{
    static const CompiledWorld w = compiled(start_world_scene(), "start.wrl");
    return w;
}

const CompiledWorld& cueva_world()
{
    static const CompiledWorld w = compiled(cueva_world_scene(), "cueva.wrl");
    return w;
}

std::vector<CameraFrame> start_camera_frames()
{
    CameraPathOptions o;
    o.seconds = kStartPathSeconds;
    return sample_camera_path(start_camera_keys(), o);
}

std::vector<CameraFrame> cueva_camera_frames()
{
    CameraPathOptions o;
    o.seconds = kCuevaPathSeconds;
    return sample_camera_path(cueva_camera_keys(), o);
}

std::vector<uint8_t> make_start_wrl() { return world_file(start_world()); }
std::vector<uint8_t> make_cueva_wrl() { return world_file(cueva_world()); }
std::vector<uint8_t> make_start_cam() { return cam_write(start_camera_frames()); }
std::vector<uint8_t> make_cueva_cam() { return cam_write(cueva_camera_frames()); }
