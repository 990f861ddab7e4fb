// tkpack show on a world's textures.
#include <gtest/gtest.h>

#include "common/scratch_dir.h"
#include "formats/wrl.h"
#include "formats/wrl_fixture.h"
#include "tkpack/tkpack_fixture.h"

namespace {

// Index 1 is accepted and 2 refused, so the fixture room's last texture is number 1.
TEST(TkpackShow, WorldTexturesWithTheirMipLevels)
{
    ScratchDir scratch;
    WrlFixtureOptions o;
    o.texture_size = 32;
    ASSERT_TRUE(write_fixture("a.dat", {{"room.wrl", wrl_write(wrl_fixture_room(o)), false}}).ok);
    const ToolRun run = run_tkpack("show a.dat room.wrl 1 out.png");
    ASSERT_EQ(run.code, 0) << run.output;
    uint32_t w = 0, h = 0;
    ASSERT_TRUE(png_size(read_file("out.png"), w, h));
    // Half the texture's width is added for the smaller levels, 32 + 16 = 48, while the height
    // stays 32.
    EXPECT_EQ(w, 48u);
    EXPECT_EQ(h, 32u);
    for (const char* bad : {"2", "-1", "x", ""}) {
        std::remove("out.png");
        // The quotes keep the empty index as an argument of its own.
        const ToolRun r = run_tkpack(std::string("show a.dat room.wrl '") + bad + "' out.png");
        EXPECT_EQ(r.code, 1) << bad << ": " << r.output;
        EXPECT_FALSE(file_exists("out.png"));
    }
}

}  // namespace
