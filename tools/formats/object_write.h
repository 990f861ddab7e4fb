// Writers for the object engine's files: object scenes (.tkm, read by both the
// vase's and the figure's loader), animation sequences (.seq, full and compact
// layouts), shaded textures (.gou) and camera paths (.cam).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TkmVertex {
    float x, y, z;
};

struct TkmObject {
    std::vector<TkmVertex> vertices;
    std::vector<std::array<int16_t, 3>> faces;
    std::vector<std::array<float, 4>> planes;  // a, b, c, d per face
    std::vector<TkmVertex> normals;            // one per vertex
    std::vector<uint8_t> materials;            // one per face, 1-based, 0 = none
    std::vector<std::array<float, 2>> mapping; // u, v
};

struct TkmEntity {
    int32_t object = -1;
    // Axis rows 0-2, then the translation: Matrix4 elements 0-2, 4-6, 8-10, 12-14.
    std::array<float, 12> frame = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::vector<uint32_t> children;
};

struct TkmScene {
    std::vector<std::string> materials;  // at most 19 characters each
    std::vector<TkmObject> objects;
    std::vector<TkmEntity> entities;
    uint16_t header_word_1 = 0, header_word_2 = 0;  // not read by the program
};

// The file image. Counts come from the vectors; faces, planes, normals and
// materials must match the vertex and face counts (missing planes, normals or
// materials are written as zeros).
std::vector<uint8_t> tkm_write(const TkmScene& scene);

// Face planes the renderer's visibility test expects: the plane of the
// triangle with its normal (a, b, c) pointing to the side the face is NOT
// seen from, so that a x + b y + c z + d <= 0 in front of it. inside: a point
// on the unseen side, choosing between the two orientations.
std::array<float, 4> tkm_face_plane(const TkmVertex& a, const TkmVertex& b, const TkmVertex& c,
                                    const TkmVertex& inside_direction);

// Full layout: frames x slots records of 12 floats.
using SeqRecord = std::array<float, 12>;
std::vector<uint8_t> seq_write_full(uint32_t per_frame, const std::vector<std::vector<SeqRecord>>& frames);

// Compact layout: per slot an identity marker or 9 rotation values; slot 0
// also carries an absolute position (file x, y, z).
struct SeqCompactSlot {
    bool identity = true;
    std::array<float, 9> rotation = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    std::array<float, 3> position = {0, 0, 0};  // slot 0 only
};
// marker: the value written for an identity slot (above 3.0).
std::vector<uint8_t> seq_write_compact(uint32_t per_frame, const std::vector<std::vector<SeqCompactSlot>>& frames,
                                       float marker = 4.0f);

// A .gou image: 65536 colour indices (row = v), a shade table of 256 x 256,
// and 256 palette colours (R, G, B bytes per entry), written as the loader
// reads them (unused byte, blue, green, red).
std::vector<uint8_t> gou_write(const std::vector<uint8_t>& texture, const std::vector<uint8_t>& shade,
                               const std::vector<uint8_t>& palette_rgb);

// A .cam image: u32 count, then per frame eye x, y, z, target x, y, z, roll.
struct CamFrameRecord {
    float eye[3];
    float target[3];
    float roll;
};
std::vector<uint8_t> object_cam_write(const std::vector<CamFrameRecord>& frames);
