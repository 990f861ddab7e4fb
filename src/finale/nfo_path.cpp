#include "finale/nfo_path.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "data/archive.h"
#include "driver/frame_services.h"

namespace {

// A cursor over the text that reads numbers the way " %d" and " %f" scan them.
struct TextScanner {
    const uint8_t* text;
    size_t size;
    size_t at = 0;

    static bool space(uint8_t c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static bool digit(uint8_t c) { return c >= '0' && c <= '9'; }

    void skip_space()
    {
        while (at < size && space(text[at]))
            ++at;
    }
    bool peek_digit(size_t i) const { return i < size && digit(text[i]); }

    bool read_int(long long& value)
    {
        skip_space();
        size_t i = at;
        bool negative = false;
        if (i < size && (text[i] == '+' || text[i] == '-'))
            negative = text[i++] == '-';
        if (!peek_digit(i))
            return false;
        long long v = 0;
        while (peek_digit(i)) {
            v = v * 10 + (text[i++] - '0');
            if (v > 0x7FFFFFFF)
                return false;  // beyond what " %d" can hold
        }
        value = negative ? -v : v;
        at = i;
        return true;
    }

    // Decimal numbers with an optional fraction and exponent. Infinities,
    // NaNs and hexadecimal forms are no place on a path and count as errors.
    bool read_float(float& value)
    {
        skip_space();
        const size_t start = at;
        size_t i = at;
        if (i < size && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t digits = 0;
        while (peek_digit(i))
            ++i, ++digits;
        if (i < size && text[i] == '.') {
            ++i;
            while (peek_digit(i))
                ++i, ++digits;
        }
        if (digits == 0)
            return false;
        if (i < size && (text[i] == 'e' || text[i] == 'E')) {
            size_t j = i + 1;
            if (j < size && (text[j] == '+' || text[j] == '-'))
                ++j;
            if (peek_digit(j)) {
                while (peek_digit(j))
                    ++j;
                i = j;
            }
        }
        char number[64];
        if (i - start >= sizeof number)
            return false;
        std::memcpy(number, text + start, i - start);
        number[i - start] = '\0';
        value = std::strtof(number, nullptr);
        if (!std::isfinite(value))
            return false;
        at = i;
        return true;
    }

    bool read_comma()
    {
        if (at < size && text[at] == ',') {
            ++at;
            return true;
        }
        return false;
    }
};

}  // namespace

void sample_catmull_rom(const Vector3& p0, const Vector3& p1, const Vector3& p2, const Vector3& p3, Vector3* out)
{
    auto coefficients = [](float q0, float q1, float q2, float q3, float c[4]) {
        c[0] = -0.5f * q0 + 1.5f * q1 - 1.5f * q2 + 0.5f * q3;
        c[1] = q0 - 2.5f * q1 + 2.0f * q2 - 0.5f * q3;
        c[2] = -0.5f * q0 + 0.5f * q2;
        c[3] = q1;
    };
    float cx[4], cy[4], cz[4];
    coefficients(p0.x, p1.x, p2.x, p3.x, cx);
    coefficients(p0.y, p1.y, p2.y, p3.y, cy);
    coefficients(p0.z, p1.z, p2.z, p3.z, cz);
    for (int k = 0; k < kPointsPerSegment; ++k) {
        const float f = float(k) * 0.02f;
        out[k].x = ((cx[0] * f + cx[1]) * f + cx[2]) * f + cx[3];
        out[k].y = ((cy[0] * f + cy[1]) * f + cy[2]) * f + cy[3];
        out[k].z = ((cz[0] * f + cz[1]) * f + cz[2]) * f + cz[3];
    }
}

int parse_nfo_path(const uint8_t* text, size_t size, RibbonPath* path)
{
    *path = RibbonPath{};
    TextScanner scan{text, size};
    long long n = 0;
    if (!scan.read_int(n))
        return NFO_MALFORMED;
    if (n < 2)
        return NFO_TOO_FEW_POINTS;
    // Every point takes at least five characters ("0,0,0" and a separator):
    // a count the text cannot hold is refused before anything is allocated.
    if (uint64_t(n) > size / 5 + 1)
        return NFO_MALFORMED;

    std::vector<Vector3> keys(static_cast<size_t>(n));
    for (Vector3& k : keys) {
        if (!scan.read_float(k.x) || !scan.read_comma() || !scan.read_float(k.y) || !scan.read_comma() ||
            !scan.read_float(k.z))
            return NFO_MALFORMED;
    }

    const int segments = int(n - 1);
    auto* points = static_cast<Vector3*>(std::malloc(size_t(segments) * kPointsPerSegment * sizeof(Vector3)));
    if (!points)
        return NFO_NO_MEMORY;
    for (int s = 0; s < segments; ++s) {
        const Vector3& p0 = keys[size_t(s > 0 ? s - 1 : 0)];
        const Vector3& p3 = keys[size_t(s + 2 < n ? s + 2 : s + 1)];
        sample_catmull_rom(p0, keys[size_t(s)], keys[size_t(s + 1)], p3, points + size_t(s) * kPointsPerSegment);
    }
    path->points = points;
    path->count = segments * kPointsPerSegment;
    return NFO_OK;
}

RibbonPath read_nfo_path(const char* name)
{
    const FileLocation where = archive_locate(name);
    const uint32_t size = archive_file_size(name);
    std::FILE* f = std::fopen(where.path, "rb");
    if (!f)
        fatal_error("\n Can't find path");
    std::vector<uint8_t> text(size);
    const bool read = std::fseek(f, long(where.offset), SEEK_SET) == 0 && std::fread(text.data(), 1, size, f) == size;
    std::fclose(f);
    if (!read)
        fatal_error("\n Can't find path");

    RibbonPath path;
    switch (parse_nfo_path(text.data(), text.size(), &path)) {
    case NFO_OK:
        break;
    case NFO_TOO_FEW_POINTS:
        fatal_error("\n Path too short");
    case NFO_NO_MEMORY:
        fatal_error("Not enough memory");
    default:
        fatal_error("\n Can't read path");
    }
    return path;
}

void free_ribbon_path(RibbonPath& path)
{
    std::free(path.points);
    path = RibbonPath{};
}
