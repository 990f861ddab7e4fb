// The one path both cameras of the fight follow: it circles the figure at a
// varying distance and height, now slowly, now swinging faster with the
// kicks, always aimed a little above the chest, whose wanderings it follows
// smoothed. The eye stays inside the dojo, clear of its walls and beams.
#include <algorithm>
#include <cmath>

#include "formats/cam_write.h"
#include "karate/karate.h"
#include "worlds/camera_path.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

double smooth(double a, double b, double x)
{
    const double t = std::clamp((x - a) / (b - a), 0.0, 1.0);
    return t * t * (3 - 2 * t);
}

// The chest averaged over a second, so that the camera does not jerk with
// every technique.
Vec3d followed(double t)
{
    Vec3d sum;
    const int n = 15;
    for (int i = 0; i < n; ++i) {
        const Vec3d c = kata_chest(std::clamp(t + (i - n / 2) / 14.0, 0.0, kKarateSeconds));
        sum = sum + c;
    }
    return sum * (1.0 / n);
}

// v itself up to 100 units before the limit, then bent so that it never
// reaches the limit.
double give_way(double v, double limit)
{
    const double knee = limit - 100, a = std::fabs(v);
    if (a <= knee)
        return v;
    return std::copysign(knee + 100 * std::tanh((a - knee) / 100), v);
}

}  // namespace

std::vector<CameraFrame> karate_camera_frames()
{
    std::vector<CameraFrame> frames;
    // The angle around the figure: once round in about 34 s, hurrying and
    // lingering with a slower swing; distance and height breathe on their own
    // periods, and the camera comes a little closer and higher for the bow.
    for (int f = 0; f <= kKarateFrames; ++f) {
        const double t = f / kKarateRate;
        const double angle = 0.25 + 2 * kPi * (t / 34.0) + 0.6 * std::sin(2 * kPi * t / 23.0);
        const double radius = 285 + 30 * std::sin(2 * kPi * t / 17.0 + 1.0) - 25 * smooth(55.0, 62.0, t);
        const double height = 150 + 45 * std::sin(2 * kPi * t / 13.0) + 25 * smooth(50.0, 62.0, t);
        const Vec3d c = followed(t);
        Vec3d eye = {c.x + radius * std::sin(angle), -height, c.z - radius * std::cos(angle)};
        // Near a wall the eye gives way softly instead of stopping.
        eye.x = give_way(eye.x, kDojoHalfX - 55);
        eye.z = give_way(eye.z, kDojoHalfZ - 55);
        const Vec3d target = {c.x, c.y - 8.0, c.z};
        CameraFrame frame;
        frame.eye = file_from_world(eye);
        frame.target = file_from_world(target);
        frame.roll = float(0.04 * std::sin(2 * kPi * t / 19.0));
        frames.push_back(frame);
    }
    return frames;
}

std::vector<uint8_t> make_karate_cam() { return cam_write(karate_camera_frames()); }
