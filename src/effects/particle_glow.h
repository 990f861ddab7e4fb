// The particle glow: two bouncing emitters each shed 1500 short-lived
// particles; every visible particle adds a soft blob into its system's 16-bit
// intensity buffer, the buffers halve every frame, and the two buffers are
// coloured through their own ramps and cross-faded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "engine3d/math3d.h"

inline constexpr int kGlowParticles = 1500;
inline constexpr int kGlowRampSize = 1300;

struct Emitter {
    float x, y, z;
    float vx, vy, vz;
};

struct Particle {
    float x, y, z;
    float vx, vy, vz;
    int32_t unused[3];  // cleared at each spawn, never read
    int32_t kind;       // 0..2, never read
    int32_t life;       // frames left; 0 spawns it again
};
static_assert(sizeof(Particle) == 44, "eleven words");

// Rows of the screen are split into at most this many bands for the
// splat-and-colour sweep, and each band's blobs are sorted into this many
// stretches of columns.
inline constexpr int kGlowMaxBands = 128;
inline constexpr int kGlowColumnCells = 32;

// The tiled sweep's tiles: this many rows of sixteen values each, and the
// columns of the stretches that it sorts blobs into within a strip of rows.
inline constexpr int kGlowTileRows = 8;
inline constexpr int kGlowTileCellColumns = 8;

struct GlowSystem {
    Emitter emitter;
    Particle* particles;  // kGlowParticles
    uint16_t* intensity;  // width x height, additions wrap
    uint32_t ramp[kGlowRampSize];  // RGB565 values
    // This frame's blobs (top-left corners) in the particles' order, and the
    // same grouped by the band of rows where each blob's first lit row lies,
    // by stretches of columns within a band.
    int splat_count;
    int16_t splat_x[kGlowParticles], splat_y[kGlowParticles];
    int16_t by_band[kGlowParticles];
    int band_first[kGlowMaxBands + 1];
    int cell_first[kGlowMaxBands * kGlowColumnCells + 1];  // the sort's counts
    // The tiled sweep's lists: for every strip of kGlowTileRows rows (and a
    // spare one after them), where in the tiled blob each blob that reaches
    // the strip starts (an offset for the strip's first tile), kGlowParticles
    // places a strip, in the order of stretches of kGlowTileCellColumns
    // columns: strip t's blobs in stretches k .. m - 1 are tile_entry[t
    // kGlowParticles + tile_first[k lanes + t] .. t kGlowParticles +
    // tile_first[m lanes + t] - 1], lanes = tile_strips + 1. tile_order and
    // tile_count are the sort's blobs by stretch and their counts, tile_length
    // the strips' lengths as they fill.
    int32_t* tile_entry;
    int* tile_first;
    int16_t* tile_order;
    int* tile_count;
    int* tile_length;
};

struct GlowScene;

// One form of the glow's two hot kernels; usable tells whether this
// processor can run it (null: any can).
struct GlowKernels {
    const char* name;
    bool (*usable)();
    // Adds the blob into the buffer with its top-left corner at (x, y).
    void (*splat)(const GlowScene& glow, int x, int y, uint16_t* intensity);
    // compose_glow over the pixels begin .. end - 1 (the mixed ramps made).
    void (*compose)(const GlowScene& glow, uint16_t* picture, size_t begin, size_t end);
    // Adds the blobs of a strip of tiles into it: tile c is kGlowTileRows
    // rows of sixteen values from at + 16 c, width values apart; its blobs
    // are entry[first[span[2 c]]] .. entry[first[span[2 c + 1]] - 1], blob
    // k's rows of sixteen bytes starting at blob + 16 c + entry[k], stride
    // bytes apart. Null: the form splats blob by blob (the band sweep).
    void (*tiles)(uint16_t* at, size_t width, const uint8_t* blob, size_t stride, const int32_t* entry, const int* first,
                  const int* span, int tiles);
};

// The forms this build holds, the preferred first; each is checked against
// the plain kernels.
std::span<const GlowKernels> glow_kernel_forms();

struct GlowScene {
    int width = 0, height = 0;
    int blob_width = 0, blob_height = 0;
    uint8_t* blob = nullptr;
    // The rows and columns of the blob that hold anything, so splats skip
    // its empty border.
    int blob_first_row = 0, blob_last_row = -1, blob_first_column = 0, blob_last_column = -1;
    // The blob moved right by 0..7 columns, its lit rows cut to the groups
    // of eight columns that hold anything in any row (shifted_groups[shift]
    // of them from group shifted_first[shift]), eight bytes a group: a
    // splat adds whole aligned groups of eight buffer values, the same
    // number in every row, so that overlapping splats read back exactly
    // what the one before stored and no row's loop ends somewhere else.
    // Used when the buffer's rows are a whole number of groups.
    uint8_t* shifted = nullptr;
    int shifted_offset[8] = {}, shifted_first[8] = {}, shifted_groups[8] = {};
    // The same for groups of sixteen and shifts of 0..15, each row cut to
    // its own lit groups, in wide_steps steps for every shift (padded with
    // steps that add zeros to other groups of the blob's rows, so that every
    // splat runs the same loop). Step k of shift s adds the sixteen bytes at
    // wide_bytes + 16 (s wide_steps + k) to the sixteen values that start
    // wide_offset[s wide_steps + k] values past the blob's top-left corner
    // moved left to a multiple of sixteen columns. Made when the buffer's
    // rows are a whole number of sixteens (wide_steps is 0 otherwise).
    uint8_t* wide_bytes = nullptr;
    int32_t* wide_offset = nullptr;
    int wide_steps = 0;
    // The sweep's bands: band_rows rows each, bands of them.
    int band_rows = 0, bands = 0;
    // The tiled sweep's blob: its lit rectangle with kGlowTileRows - 1 rows
    // of zeros above and below, tile_left columns of zeros to the left and
    // enough to the right, tile_stride bytes a row, so that a tile can add
    // whole rows of sixteen of every blob that may reach it and the parts
    // that miss it add zeros. Screens of whole tiles only (tile_strips is 0
    // otherwise); tile_cells stretches a strip, and a blob reaches at least
    // tile_sure and at most tile_reach strips.
    uint8_t* tile_blob = nullptr;
    // For every tile column c: the stretches whose blobs may reach it, as
    // places in a system's tile_first (tile_span[2 c] .. tile_span[2 c + 1];
    // equal when none may).
    int* tile_span = nullptr;
    int tile_stride = 0, tile_left = 0, tile_strips = 0, tile_cells = 0, tile_sure = 0, tile_reach = 0;
    GlowSystem a = {}, b = {};
    uint16_t* weights = nullptr;  // 64 x 256, entry 256 i + j = i j
    int weight_a = 0, weight_b = 0;
    // Each ramp entry's three channels already weighted, packed 16 bits
    // apart (blue, green, red), remade whenever the weights change.
    uint64_t mix_a[kGlowRampSize] = {}, mix_b[kGlowRampSize] = {};
    int mix_weight_a = -1, mix_weight_b = -1;
    int mix_dark = 0;  // how many first entries of both mixed ramps are black
    // Below block_limit (a multiple of 16, at most 128) both mixed ramps hold
    // the same entry through each block of sixteen intensities (the ramps'
    // first segment changes colour only there), so that pixels that low are
    // coloured from eight entries a ramp: block_mix[system][channel][block],
    // the channels (blue, green, red) of the first entry of each block.
    int block_limit = 0;
    alignas(16) uint16_t block_mix[2][3][8] = {};
    // The kernels in use: the first usable of glow_kernel_forms, unless a
    // test picks another.
    const GlowKernels* kernels = nullptr;
    Matrix4 scene = {};
    float start_time = 0, previous_time = 0;
};

// The two ramps' seven segments each, from black to their fire colours.
void make_ramp(uint32_t* ramp, int which);
// The blob of a w x h block: a disc of radius w / 2, falling off in ten steps.
void make_blob(uint8_t* blob, int w, int h);
// Where the blob has non-zero values (its bounding rows and columns), and
// the shifted blob's columns.
void find_blob_extent(GlowScene& glow);

// The weights of the two ramps at e seconds into the part.
void glow_weights(float e, int& weight_a, int& weight_b);

// Moves the emitter and its particles one frame and records where the
// visible ones put their blobs (system.splat_*).
void move_particles(GlowScene& glow, GlowSystem& system);
// The same one particle at a time, kept to check move_particles.
void move_particles_plain(GlowScene& glow, GlowSystem& system);
// move_particles, then splats every recorded blob.
void update_particles(GlowScene& glow, GlowSystem& system);
// Adds the blob into the buffer with its top-left corner at (x, y).
void splat_blob(const GlowScene& glow, int x, int y, uint16_t* intensity);
// The blob at every byte, kept to check splat_blob.
void splat_blob_plain(const GlowScene& glow, int x, int y, uint16_t* intensity);

// Colours every pixel that either buffer lights into picture, then halves both buffers.
void compose_glow(GlowScene& glow, uint16_t* picture);
// The same one pixel at a time, kept to check compose_glow.
void compose_glow_plain(GlowScene& glow, uint16_t* picture);

// The tiled blob, its measures and the lists (tile_strips 0 when the
// screen is no whole number of tiles or the blob is empty). False when
// memory runs out.
bool make_tile_blob(GlowScene& glow);
// Frees a system's tiled-sweep lists and leaves their pointers null.
void free_tile_lists(GlowSystem& system);
// Sorts a system's recorded blobs into the tiled sweep's lists.
void sort_into_strips(const GlowScene& glow, GlowSystem& system);
// A strip's tiles one value at a time (the arguments of GlowKernels::tiles),
// kept to check the kernels' tile splats.
void splat_tiles_plain(uint16_t* at, size_t width, const uint8_t* blob, size_t stride, const int32_t* entry,
                       const int* first, const int* span, int tiles);
// splat_and_compose a strip of tiles at a time, by the kernels' tile splat
// (the mixed ramps made).
void splat_and_compose_tiled(GlowScene& glow, uint16_t* picture);

// Splats both systems' recorded blobs and colours the picture in one sweep
// down the screen, a band of rows at a time, each band coloured as soon as
// no blob is left to reach it (while its buffer rows are still in the
// cache). The same buffers and picture as splatting everything and then
// compose_glow.
void splat_and_compose(GlowScene& glow, uint16_t* picture);
// Every recorded blob by splat_blob_plain, then compose_glow_plain.
void splat_and_compose_plain(GlowScene& glow, uint16_t* picture);

// The part's frame before its colouring, at show time now (seconds): the
// weights, the rush at the viewer once rush is set (over the time since
// previous_time), both systems moved, their blobs recorded but not splatted.
void glow_move(GlowScene& glow, float now, bool rush);
// glow_move, then both systems' blobs splatted.
void glow_step(GlowScene& glow, float now, bool rush);

// Allocates and fills everything of a width x height screen: the scene
// matrix 500 units out, the blob, empty buffers, the weight table, both ramps,
// every particle due to spawn, the emitters at rest in the middle. False when
// memory runs out (whatever was allocated is then left for glow_release).
bool glow_setup(GlowScene& glow, int width, int height);
void glow_release(GlowScene& glow);
