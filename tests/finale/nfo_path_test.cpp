// The .nfo reader: the scan patterns, the Catmull-Rom sampling and the
// files it refuses.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "finale/nfo_path.h"
#include "formats/nfo_write.h"

namespace {

// Feeds short texts to the path parser and compares the points or the status that come back. A
// text holds a count and then that many x,y,z key points; neighbouring keys are joined by 50 curve
// samples, so n keys give 50 * (n - 1) points. Expected curves come from sample_catmull_rom
// itself, called with the neighbours the parser should choose. A successful parse leaves points
// that the caller must release with free_ribbon_path.
int parse(const std::string& text, RibbonPath& path)
{
    return parse_nfo_path(reinterpret_cast<const uint8_t*>(text.data()), text.size(), &path);
}

void expect_near(const Vector3& a, const Vector3& b)
{
    EXPECT_NEAR(a.x, b.x, 1e-3f);
    EXPECT_NEAR(a.y, b.y, 1e-3f);
    EXPECT_NEAR(a.z, b.z, 1e-3f);
}

TEST(NfoPath, TwoKeyPointsGiveOneSegmentWithTheEndsRepeated)
{
    RibbonPath path;
    ASSERT_EQ(parse("2\n0,0,100\n50,-20,300\n", path), NFO_OK);
    ASSERT_EQ(path.count, 50);
    Vector3 expected[50];
    const Vector3 a{0, 0, 100}, b{50, -20, 300};
    // The curve needs a neighbour beyond each end; with only two keys, each end stands in for its
    // own.
    sample_catmull_rom(a, a, b, b, expected);
    for (int k = 0; k < 50; ++k) {
        EXPECT_EQ(path.points[k].x, expected[k].x) << k;
        EXPECT_EQ(path.points[k].z, expected[k].z) << k;
    }
    expect_near(path.points[0], a);
    free_ribbon_path(path);
}

TEST(NfoPath, SamplesFiftyPointsPerSegmentThroughEveryKeyPoint)
{
    const std::vector<Vector3> keys = {{0, 0, 500}, {100, 50, 600}, {-80, 30, 700}, {20, -40, 650}};
    RibbonPath path;
    ASSERT_EQ(parse(nfo_write_text(keys), path), NFO_OK);
    ASSERT_EQ(path.count, 150);
    // Samples 0, 50 and 100 open the three segments, so they must fall on keys 0, 1 and 2.
    for (int s = 0; s < 3; ++s)
        expect_near(path.points[50 * s], keys[size_t(s)]);
    // Half-way along the middle segment the curve leans by its tangents.
    Vector3 mid[50];
    sample_catmull_rom(keys[0], keys[1], keys[2], keys[3], mid);
    // The middle segment starts at point 50, so its sample 25 is point 75.
    expect_near(path.points[75], mid[25]);
    free_ribbon_path(path);
}

TEST(NfoPath, WhiteSpaceMayComeBeforeEveryNumberButNotBeforeAComma)
{
    RibbonPath path;
    EXPECT_EQ(parse("  2 \n\t1, 2,\n3\n  -4.5e1,+5., .5 trailing words", path), NFO_OK);
    ASSERT_EQ(path.count, 50);
    expect_near(path.points[0], {1, 2, 3});
    free_ribbon_path(path);
    // A number skips the white space before it, but the comma must be the very next character, as
    // in a scanf pattern.
    EXPECT_EQ(parse("2\n1 ,2,3\n4,5,6\n", path), NFO_MALFORMED);
}

TEST(NfoPath, RefusesWhatIsNotAPath)
{
    struct Case {
        const char* text;
        int status;
    };
    const Case cases[] = {
        {"", NFO_MALFORMED},
        {"points", NFO_MALFORMED},
        {"1\n0,0,0\n", NFO_TOO_FEW_POINTS},
        {"0\n", NFO_TOO_FEW_POINTS},
        {"-3\n", NFO_TOO_FEW_POINTS},
        {"3\n1,2,3\n4,5,6\n", NFO_MALFORMED},        // a point short
        {"2\n1,2,3\n4,5\n", NFO_MALFORMED},          // a number short
        {"2\n1;2;3\n4;5;6\n", NFO_MALFORMED},
        {"2\nnan,0,0\n1,1,1\n", NFO_MALFORMED},
        {"2\n1e99,0,0\n1,1,1\n", NFO_MALFORMED},     // beyond a float
        {"2147483648\n1,2,3\n", NFO_MALFORMED},      // beyond an int
        {"99999999\n1,2,3\n4,5,6\n", NFO_MALFORMED}, // more points than the text can hold
    };
    for (const Case& c : cases) {
        RibbonPath path;
        EXPECT_EQ(parse(c.text, path), c.status) << c.text;
        // Even when a text fails after some points were read, the caller is left with no pointer
        // and has nothing to free.
        EXPECT_EQ(path.points, nullptr) << c.text;
    }
}

TEST(NfoPath, ReadsOnlyTheBytesItIsGiven)
{
    const std::string text = "2\n1,2,3\n4,5,6\n";
    RibbonPath path;
    // Cut inside the last number: "4,5," with the 6 beyond the end.
    EXPECT_EQ(parse_nfo_path(reinterpret_cast<const uint8_t*>(text.data()), text.size() - 2, &path), NFO_MALFORMED);
}

}  // namespace
