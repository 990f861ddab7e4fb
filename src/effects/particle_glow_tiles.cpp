// The particle glow's tiled sweep: the screen cut into strips of
// kGlowTileRows rows and those into tiles sixteen values wide; each tile
// sums every blob that reaches it in registers and is read and written
// once, not once a blob (blob by blob, the splats spend most of their time
// storing: seven times the bytes), and each strip is coloured as soon as
// its tiles are done.
#include <algorithm>
#include <cstddef>
#include <cstdlib>

#include "effects/particle_glow.h"

namespace {

// Division rounding down, for columns left of a tile's.
constexpr int floor_div(int a, int d) { return a >= 0 ? a / d : -((-a + d - 1) / d); }

// The stretches of blobs that may reach the tile of sixteen columns from
// column 16 c: the blobs whose lit columns (first .. last past their
// left edge x) can overlap it, x from 16 c - last to 16 c + 15 - first.
struct CellRange {
    int low, high;
};

CellRange cells_for_tile(const GlowScene& glow, int c)
{
    const int low = floor_div(16 * c - glow.blob_last_column, kGlowTileCellColumns);
    const int high = floor_div(16 * c + 15 - glow.blob_first_column, kGlowTileCellColumns);
    return {std::max(low, 0), std::min(high, glow.tile_cells - 1)};
}

}  // namespace

void free_tile_lists(GlowSystem& system)
{
    std::free(system.tile_entry);
    std::free(system.tile_first);
    std::free(system.tile_order);
    std::free(system.tile_count);
    std::free(system.tile_length);
    system.tile_entry = nullptr;
    system.tile_first = nullptr;
    system.tile_order = nullptr;
    system.tile_count = nullptr;
    system.tile_length = nullptr;
}

bool make_tile_blob(GlowScene& glow)
{
    glow.tile_strips = 0;
    const int rows = kGlowTileRows;
    if (glow.width % 16 != 0 || glow.height % rows != 0 || glow.blob_last_row < glow.blob_first_row)
        return true;  // no tiled sweep: the band sweep serves
    const int lit_rows = glow.blob_last_row - glow.blob_first_row + 1;
    // A candidate's lit columns start at most this far left of a tile's
    // first column, and end at most this far right of it (cells_for_tile).
    const int left = std::max(0, kGlowTileCellColumns * floor_div(15 - glow.blob_first_column, kGlowTileCellColumns) +
                                     kGlowTileCellColumns - 1);
    const int right = -kGlowTileCellColumns * floor_div(-glow.blob_last_column, kGlowTileCellColumns) + 16;
    glow.tile_left = left;
    glow.tile_stride = (left + right + 15) / 16 * 16;
    const size_t table_rows = size_t(lit_rows + 2 * (rows - 1));
    std::free(glow.tile_blob);
    glow.tile_blob = static_cast<uint8_t*>(std::calloc(table_rows * size_t(glow.tile_stride), 1));
    if (!glow.tile_blob)
        return false;
    for (int i = glow.blob_first_row; i <= glow.blob_last_row; ++i)
        for (int j = glow.blob_first_column; j <= glow.blob_last_column; ++j)
            glow.tile_blob[size_t(i - glow.blob_first_row + rows - 1) * size_t(glow.tile_stride) + size_t(j + left)] =
                glow.blob[i * glow.blob_width + j];
    glow.tile_cells = (glow.width + kGlowTileCellColumns - 1) / kGlowTileCellColumns;
    glow.tile_sure = (lit_rows + rows - 1) / rows;
    glow.tile_reach = (lit_rows + rows - 2) / rows + 1;
    const int strips = glow.height / rows;
    const size_t lanes = size_t(strips) + 1, cells = size_t(glow.tile_cells);
    const int tiles = glow.width / 16;
    std::free(glow.tile_span);
    glow.tile_span = static_cast<int*>(std::malloc(sizeof(int) * 2 * size_t(tiles)));
    if (!glow.tile_span)
        return false;
    for (int c = 0; c < tiles; ++c) {
        const CellRange range = cells_for_tile(glow, c);
        glow.tile_span[2 * c] = range.low * int(lanes);
        glow.tile_span[2 * c + 1] = range.low > range.high ? range.low * int(lanes) : (range.high + 1) * int(lanes);
    }
    for (GlowSystem* system : {&glow.a, &glow.b}) {
        free_tile_lists(*system);
        system->tile_entry = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * size_t(kGlowParticles) * lanes));
        system->tile_first = static_cast<int*>(std::malloc(sizeof(int) * (cells + 1) * lanes));
        system->tile_order = static_cast<int16_t*>(std::malloc(sizeof(int16_t) * size_t(kGlowParticles)));
        system->tile_count = static_cast<int*>(std::malloc(sizeof(int) * (cells + 1)));
        system->tile_length = static_cast<int*>(std::malloc(sizeof(int) * lanes));
        if (!system->tile_entry || !system->tile_first || !system->tile_order || !system->tile_count ||
            !system->tile_length)
            return false;
    }
    glow.tile_strips = strips;
    return true;
}

namespace {

// Appends the blobs of stretches 0 .. cells - 1 (by stretch in order,
// count[k] where stretch k ends) to the strips they reach. Sure and Reach
// as compiled for the screen's own blob (0: glow's own, not known then).
template <int Sure, int Reach>
void append_to_strips(const GlowScene& glow, GlowSystem& system, const int* count)
{
    constexpr int rows = kGlowTileRows;
    const int cells = glow.tile_cells, strips = glow.tile_strips, lanes = strips + 1;
    const int sure = Sure > 0 ? Sure : glow.tile_sure, reach = Reach > 0 ? Reach : glow.tile_reach;
    const int top = glow.blob_first_row, bottom = glow.blob_last_row, left = glow.tile_left;
    const int step = rows * glow.tile_stride, stride = glow.tile_stride;
    // (Locals: through system the compiler reloads every pointer after
    // each store.)
    int32_t* __restrict entries = system.tile_entry;
    int* __restrict length = system.tile_length;
    int* __restrict first = system.tile_first;
    const int16_t* __restrict order = system.tile_order;
    const int16_t* __restrict xs = system.splat_x;
    const int16_t* __restrict ys = system.splat_y;
    std::fill(length, length + lanes, 0);
    for (int k = 0, i = 0; k < cells; ++k) {
        std::copy(length, length + lanes, first + size_t(k) * size_t(lanes));
        for (const int end = count[k]; i < end; ++i) {
            const int n = order[i];
            const int x = xs[n], y = ys[n];
            const int t0 = int(unsigned(y + top) / rows), t1 = int(unsigned(y + bottom) / rows);
            // The tiled blob's row for the first row of strip t0, and its
            // column for the strips' first column.
            const int32_t entry = int32_t((rows * t0 - y - top + rows - 1) * stride + left - x);
            if constexpr (Sure > 0) {
                // Every strip's place read before any is written: a fifth
                // less time than place by place, each write waiting on the
                // one before to know it did not change the next length.
                static_assert(Reach == Sure + 1, "one strip that only some blobs reach, so no two places alike");
                const int last = t0 + Sure <= t1 ? t0 + Sure : strips;
                int* __restrict own = length + t0;
                int place[Sure];
#pragma GCC unroll 8
                for (int j = 0; j < Sure; ++j)
                    place[j] = own[j];
                const int spare = length[last];
#pragma GCC unroll 8
                for (int j = 0; j < Sure; ++j)
                    own[j] = place[j] + 1;
                length[last] = spare + 1;
                int32_t* __restrict at = entries + size_t(t0) * kGlowParticles;
#pragma GCC unroll 8
                for (int j = 0; j < Sure; ++j)
                    at[size_t(j) * kGlowParticles + size_t(place[j])] = entry + j * step;
                entries[size_t(last) * kGlowParticles + size_t(spare)] = entry + Sure * step;
                continue;
            }
            int j = 0;
            for (int32_t at = entry; j < sure; ++j, at += step)
                entries[size_t(t0 + j) * kGlowParticles + size_t(length[t0 + j]++)] = at;
            // The strips that only some blobs reach: the others' places go
            // to the spare strip, so that no loop's length depends on where
            // the blob lies.
            for (int32_t at = entry + j * step; j < reach; ++j, at += step) {
                const int t = t0 + j <= t1 ? t0 + j : strips;
                entries[size_t(t) * kGlowParticles + size_t(length[t]++)] = at;
            }
        }
    }
    std::copy(length, length + lanes, first + size_t(cells) * size_t(lanes));
}

}  // namespace

void sort_into_strips(const GlowScene& glow, GlowSystem& system)
{
    const int cells = glow.tile_cells, splats = system.splat_count;
    // The blobs by stretch of columns (a counting sort), then each appended
    // to its strips in that order: every strip's list comes out in the order
    // of stretches, and the strips' lengths before each stretch are where it
    // starts in them. (Counting every strip's stretches first and placing by
    // their sums took half as long again: six counts and six placings a
    // blob, each waiting on memory.)
    int* count = system.tile_count;
    std::fill(count, count + cells + 1, 0);
    for (int n = 0; n < splats; ++n)
        ++count[unsigned(system.splat_x[n]) / kGlowTileCellColumns + 1];
    for (int k = 0, sum = 0; k < cells; ++k) {
        sum += count[k + 1];
        count[k + 1] = sum;
    }
    for (int n = 0; n < splats; ++n)
        system.tile_order[count[unsigned(system.splat_x[n]) / kGlowTileCellColumns]++] = int16_t(n);
    // count[k] is now where stretch k ends. The 640 x 480 screen's blob
    // reaches five or six strips.
    if (glow.tile_sure == 5 && glow.tile_reach == 6)
        append_to_strips<5, 6>(glow, system, count);
    else
        append_to_strips<0, 0>(glow, system, count);
}

void splat_tiles_plain(uint16_t* at, size_t width, const uint8_t* blob, size_t stride, const int32_t* entry,
                       const int* first, const int* span, int tiles)
{
    for (int c = 0; c < tiles; ++c)
        for (int k = first[span[2 * c]]; k < first[span[2 * c + 1]]; ++k)
            for (int i = 0; i < kGlowTileRows; ++i)
                for (int j = 0; j < 16; ++j) {
                    uint16_t& d = at[size_t(i) * width + size_t(16 * c + j)];
                    d = uint16_t(d + blob[ptrdiff_t(16 * c + entry[k]) + ptrdiff_t(size_t(i) * stride) + j]);
                }
}

void splat_and_compose_tiled(GlowScene& glow, uint16_t* picture)
{
    for (GlowSystem* system : {&glow.a, &glow.b})
        sort_into_strips(glow, *system);
    const size_t width = size_t(glow.width), stride = size_t(glow.tile_stride);
    const size_t strip = size_t(kGlowTileRows) * width;
    const int tiles = glow.width / 16;
    for (int t = 0; t < glow.tile_strips; ++t) {
        const size_t top = size_t(t) * strip;
        for (GlowSystem* system : {&glow.a, &glow.b}) {
            glow.kernels->tiles(system->intensity + top, width, glow.tile_blob, stride,
                                system->tile_entry + size_t(t) * kGlowParticles, system->tile_first + t, glow.tile_span,
                                tiles);
        }
        glow.kernels->compose(glow, picture, top, top + strip);
    }
}
