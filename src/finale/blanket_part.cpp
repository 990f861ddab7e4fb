// The blanket finale: a translucent B-spline blanket flying between two paths,
// with the credits and the greetings fading in and out over it.
#include "finale/blanket_part.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "driver/frame_contract.h"
#include "finale/blanket_surface.h"
#include "finale/nfo_path.h"
#include "finale/translucent_triangle.h"

namespace {

constexpr uint32_t kMapBytes = 65536 + 256 * 4;  // indices, then the palette
constexpr int kOverlaySide = 256;

struct MapPicture {
    uint8_t* block = nullptr;  // kMapBytes
    uint8_t* indices() const { return block; }
    uint32_t* palette() const { return reinterpret_cast<uint32_t*>(block + 65536); }
};

struct Blanket {
    MapPicture texture;
    MapPicture overlays[3];
    BlanketWeight* weights = nullptr;
    RibbonPath first, second;
    float start_time = 0;
    int brightness = 0;
    int overlay = 0;
    int32_t triangles[kBlanketTriangles][3];
    uint8_t u[kSurfaceVertices], v[kSurfaceVertices];
    Vector3 grid[kControlPoints];
    Vector3 vertices[kSurfaceVertices];
    ScreenPoint screen[kSurfaceVertices];
};

Blanket blanket_state;
// The ribbon's place on the paths; it lives on from one run of the part to
// the next and starts at 10 with the program.
int ribbon_step = kRibbonStepStart;

MapPicture load_map_picture(const char* name)
{
    MapPicture picture;
    picture.block = static_cast<uint8_t*>(std::malloc(kMapBytes));
    if (!picture.block)
        fatal_error("Not enough memory");
    if (read_tga_map(name, picture.indices(), picture.palette()) != 0)
        fatal_error("Can't load tga");
    convert_pal(picture.palette());
    return picture;
}

}  // namespace

int blanket_brightness(float dt)
{
    return int(-std::cos(dt * 3.1415927f / 18.0f) * 127.0f + 128.0f);
}

int blanket_overlay_choice(float dt, int current)
{
    if (dt > 70.0f)
        return 2;
    if (dt > 35.0f)
        return current > 1 ? current : 1;
    return current;
}

void overlay_picture(const uint8_t* picture, const uint32_t* palette, int brightness)
{
    const int width = screen_params.screen_width, height = screen_params.screen_height;
    const int pitch = screen_params.screen_pitch / 2;
    const int left = (width - kOverlaySide) / 2, top = (height - kOverlaySide) / 2;
    const uint32_t b = uint32_t(brightness);
    // The faded colour of each palette entry, once per frame.
    uint32_t faded[256];
    for (int i = 0; i < 256; ++i) {
        const uint32_t e = palette[i];
        const uint32_t red = (e >> 24) & 0xFF, green = (e >> 16) & 0xFF, blue = (e >> 8) & 0xFF;
        faded[i] = ((red * b) >> 11) << 11 | ((green * b) >> 10) << 5 | (blue * b) >> 11;
    }
    for (int y = 0; y < kOverlaySide; ++y) {
        const int sy = top + y;
        if (sy < 0 || sy >= height)
            continue;
        const uint8_t* row = picture + y * kOverlaySide;
        uint16_t* out = frame_buffer + size_t(sy) * size_t(pitch);
        for (int x = 0; x < kOverlaySide; ++x) {
            const int sx = left + x;
            if (row[x] == 0 || sx < 0 || sx >= width)
                continue;  // index 0 is transparent
            // The mask clears each channel's top bit after the halving: the
            // letters are never brighter than half, and bright sums wrap dark.
            const uint32_t p = out[sx];
            out[sx] = uint16_t(((faded[row[x]] + (p & 0xF7DF)) >> 1) & 0x7BEF);
        }
    }
}

void init_blanket(const char* texture, const char* credit, const char* greetings1, const char* greetings2)
{
    Blanket& s = blanket_state;
    s.overlay = 0;
    s.brightness = 0;

    build_blanket_triangles(s.triangles);
    float basis[kSurfaceSide][kControlSide];
    build_basis_table(basis);
    s.weights = static_cast<BlanketWeight*>(std::malloc(size_t(weight_list_size(basis)) * sizeof(BlanketWeight)));
    if (!s.weights)
        fatal_error("Not enough memory");
    build_weight_lists(basis, s.weights);
    build_blanket_texcoords(s.u, s.v);

    s.first = read_nfo_path("ruta.nfo");
    s.second = read_nfo_path("ruta2.nfo");

    // The overlays keep their palettes as 32-bit pixels: the fade needs
    // 8 bits per channel.
    use_32bit_pixel_layout();
    s.overlays[0] = load_map_picture(credit);
    s.overlays[1] = load_map_picture(greetings1);
    s.overlays[2] = load_map_picture(greetings2);
    use_frame_pixel_layout();

    s.texture = load_map_picture(texture);
    uint32_t* palette = s.texture.palette();
    for (int i = 0; i < 256; ++i)
        palette[i] &= 0xF7DFF7DFu;  // ready for the 50 percent blend
    s.start_time = elapsed_seconds();
}

void blanket_frame()
{
    Blanket& s = blanket_state;
    const float dt = elapsed_seconds() - s.start_time;
    s.brightness = blanket_brightness(dt);
    s.overlay = blanket_overlay_choice(dt, s.overlay);

    std::memset(frame_buffer, 0, size_t(screen_params.screen_pitch) * size_t(screen_params.screen_height));

    make_ribbon_grid(s.grid, s.first, s.second, ribbon_step);
    ribbon_step = kRibbonStepStart - truncate_to_int(-10.0f * dt);
    animate_grid(s.grid, ribbon_step, song_position());
    evaluate_surface(s.weights, s.grid, s.vertices);
    project_blanket(s.vertices, s.screen);

    const BlanketTexture texture{s.texture.indices(), s.texture.palette()};
    for (const int32_t* t : s.triangles) {
        TexVertex corner[3];
        for (int k = 0; k < 3; ++k) {
            const int32_t v = t[k];
            corner[k] = {s.screen[v].x, s.screen[v].y, s.u[v], s.v[v]};
        }
        draw_textured_triangle(corner[0], corner[1], corner[2], texture);
    }

    const MapPicture& picture = s.overlays[s.overlay];
    overlay_picture(picture.indices(), picture.palette(), s.brightness);
}

void end_blanket()
{
    Blanket& s = blanket_state;
    std::free(s.texture.block);
    for (MapPicture& p : s.overlays)
        std::free(p.block);
    std::free(s.weights);
    free_ribbon_path(s.first);
    free_ribbon_path(s.second);
    s = Blanket{};
}

void blanket(int xres, int yres)
{
    (void)xres;
    (void)yres;
    init_blanket("manta.tga", "credit.tga", "greet1.tga", "greet2.tga");
    base_pattern = int32_t(kSecondModuleBasePattern);
    base_row = 0;
    while (song_position() < part_end_mark(DemoPart::Blanket)) {
        if (quit_requested)
            demo_exit();
        blanket_frame();
        if (key_state(KEY_F1))
            take_screenshot();
        present_frame(frame_buffer);
    }
    end_blanket();
}
