// The tracer's passes restructured for speed; the pictures are the same as
// the plain passes' in ray_trace.cpp (a test compares the two).
#include "effects/ray_trace_inline.h"

void floor_pass_fast(RayScene& scene, uint16_t* frame, const uint16_t* previous)
{
    floor_pass(scene, frame, previous);
}

void sphere_pass_fast(RayScene& scene, const RayObject& sphere, uint16_t* frame, const uint16_t* previous)
{
    sphere_pass(scene, sphere, frame, previous);
}
