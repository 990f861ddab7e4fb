// The world and camera writers: field positions in the written bytes.
#include <gtest/gtest.h>

#include "data/byte_reader.h"
#include "formats/cam_write.h"
#include "formats/wrl.h"

namespace {

// Checks the bytes produced by wrl_write and cam_write. The world test fills a WrlFile with small,
// mostly distinct values and reads single fields back at offsets computed from the section sizes,
// so it pins the layout without a reader. The camera test instead passes its bytes through the
// program's own frame count and read functions.
TEST(WrlWrite, SectionsFollowEachOtherWithTheirFieldsInPlace)
{
    WrlFile f;
    f.vertices = {{1, 2, 3}, {4, 5, 6}};
    f.edges = {{0, 1}, {1, 0}};
    f.edge_list = {1, -1};
    WrlPolygon p;
    p.normal = {0, 0, -1};
    p.distance = 7;
    p.texture = 0;
    p.u_axis = {64, 0, 0};
    p.first_entry = 0;
    p.entry_count = 2;
    p.box_max = {9, 9, 9};
    p.positive_child = 3;
    f.polygons = {p};
    const uint8_t mip0[4] = {1, 2, 3, 4};
    uint8_t pal[768] = {};
    pal[3] = 200; // colour 1: red 200
    wrl_add_texture(f, "rock", 2, 2, {mip0, nullptr, nullptr, nullptr}, {pal, pal, pal, pal});

    const std::vector<uint8_t> b = wrl_write(f);
    // Each start is the previous start plus that section's size: a 24-byte header, two vertices of
    // 12 bytes, two edges of 4, two list entries of 2 and one polygon of 90. The texture therefore
    // starts at byte 150.
    const size_t vert = 24, edge = vert + 24, list = edge + 8, poly = list + 4, tex = poly + 90;
    ASSERT_EQ(b.size(), tex + 4140 + f.texels.size());
    const uint32_t header[6] = {2, 2, 1, 2, 1, uint32_t(f.texels.size())};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(read_u32le(&b[size_t(4 * i)]), header[i]);
    EXPECT_EQ(read_f32le(&b[vert + 12 + 8]), 6.0f);
    EXPECT_EQ(read_u16le(&b[edge + 4]), 1);
    EXPECT_EQ(int16_t(read_u16le(&b[list + 2])), -1);
    EXPECT_EQ(read_f32le(&b[poly + 8]), -1.0f);
    EXPECT_EQ(read_f32le(&b[poly + 12]), 7.0f);
    EXPECT_EQ(read_f32le(&b[poly + 29]), 64.0f);
    EXPECT_EQ(b[poly + 57], 2);
    EXPECT_EQ(read_f32le(&b[poly + 58 + 12]), 9.0f);
    // This child was not set above, so the test also fixes its default of -1.
    EXPECT_EQ(int32_t(read_u32le(&b[poly + 82])), -1);
    EXPECT_EQ(int32_t(read_u32le(&b[poly + 86])), 3);
    EXPECT_EQ(b[tex], 'r');
    EXPECT_EQ(read_f32le(&b[tex + 20]), 2.0f);
    // Colour 1 of palette 2: unused, blue, green, red.
    EXPECT_EQ(b[tex + 28 + 2 * 1024 + 4 + 3], 200);
    EXPECT_EQ(read_u32le(&b[tex + 4124]), 0u);
    // Offsets count from the start of the texel data: the 2 x 2 first level takes 4 bytes, so the
    // second level begins at 4.
    EXPECT_EQ(read_u32le(&b[tex + 4124 + 4]), 4u);
    EXPECT_EQ(b[tex + 4140 + 3], 4);
}

TEST(CamWrite, FramesReadBackThroughTheProgramsDecoder)
{
    const std::vector<CameraFrame> frames = {{{1, 2, 3}, {4, 5, 6}, 0.5f}, {{-1, -2, -3}, {0, 0, 1}, -0.25f}};
    const std::vector<uint8_t> b = cam_write(frames);
    // A 4-byte count, then seven floats of 4 bytes per frame.
    ASSERT_EQ(b.size(), 4u + 2 * 28);
    uint32_t n = 0;
    ASSERT_TRUE(camera_file_frame_count(b.data(), b.size(), n));
    ASSERT_EQ(n, 2u);
    CameraFrame back[2];
    camera_file_read_frames(b.data(), n, back);
    EXPECT_EQ(back[1].eye.z, -3.0f);
    EXPECT_EQ(back[1].target.z, 1.0f);
    EXPECT_EQ(back[1].roll, -0.25f);
    EXPECT_EQ(back[0].target.y, 5.0f);
}

} // namespace
