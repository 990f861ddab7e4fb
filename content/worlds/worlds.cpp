/*
 * Compiles each scene into a world on first use, then turns worlds and camera keys into file
 * bytes. World bytes go from compiled to world_file, which throws unless parse_world accepts them.
 * Camera bytes go straight from sample_camera_path to cam_write, with no read-back.
 */
#include "worlds/worlds.h"

#include <stdexcept>
#include <string>

#include "engine3d/world.h"
#include "formats/cam_write.h"
#include "formats/wrl.h"

namespace {

CompiledWorld compiled(const Scene& scene, const char* name)
{
    CompileResult r = compile_world(scene);
    if (!r.problem.empty())
        throw std::runtime_error(std::string(name) + ": " + r.problem);
    // A member of a local is not moved implicitly; a plain return would copy it.
    return std::move(r.world);
}

// The file, read back by the program's own loader with all its checks.
std::vector<uint8_t> world_file(const CompiledWorld& world, const char* name)
{
    std::vector<uint8_t> bytes = wrl_write(compiled_to_wrl(world));
    // One static World serves both files, so calls must not overlap.
    static World check;
    const WorldStatus status = parse_world(bytes.data(), bytes.size(), check);
    // Freed before the status test, so the throw leaves nothing parsed behind.
    free_world(check);
    if (status != WorldStatus::Ok)
        throw std::runtime_error(std::string(name) + ": the program's loader refuses it (status " +
                                 std::to_string(int(status)) + ")");
    return bytes;
}

}  // namespace

const CompiledWorld& start_world()
{
    // If compiled throws, w stays uninitialised and the next call compiles again.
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

std::vector<uint8_t> make_start_wrl() { return world_file(start_world(), "start.wrl"); }
std::vector<uint8_t> make_cueva_wrl() { return world_file(cueva_world(), "cueva.wrl"); }
std::vector<uint8_t> make_start_cam() { return cam_write(start_camera_frames()); }
std::vector<uint8_t> make_cueva_cam() { return cam_write(cueva_camera_frames()); }
