// iso.dat as the metaballs load it: the table's check, then, for a table that
// passes, a marching of a small field through it (what the part does with
// every case), so that a table the check lets through can never lead the
// polygoniser outside the grid.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "effects/metaballs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (check_iso_table(data, size) != META_DATA_OK)
        return 0;
    static std::vector<float> grid(kGridPoints);
    static std::vector<MetaTriangle> list(kMaxMetaTriangles);
    static MetaMesh mesh;
    const Vector3 centres[3] = {{-40.3f, -30.2f, 10.1f}, {80.7f, -20.4f, 0.3f}, {-150.1f, 40.6f, 20.2f}};
    meta_field(grid.data(), centres);
    meta_polygonise(grid.data(), data, list.data(), kMaxMetaTriangles, mesh);
    return 0;
}
