/*
 * Formats points as text after a count line; the byte version copies that text without a
 * terminating zero.
 */
#include "formats/nfo_write.h"

#include <cstdio>

std::string nfo_write_text(const std::vector<Vector3>& points, int decimals)
{
    std::string text = std::to_string(points.size()) + "\n";
    char line[160];
    for (const Vector3& p : points) {
        // With two decimals, the point (1, 2.5, -3) becomes "1.00,2.50,-3.00".
        std::snprintf(line, sizeof line, "%.*f,%.*f,%.*f\n", decimals, double(p.x), decimals, double(p.y), decimals,
                      double(p.z));
        text += line;
    }
    return text;
}

std::vector<uint8_t> nfo_write(const std::vector<Vector3>& points, int decimals)
{
    const std::string text = nfo_write_text(points, decimals);
    return std::vector<uint8_t>(text.begin(), text.end());
}
