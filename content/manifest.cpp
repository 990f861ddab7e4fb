#include "manifest.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "art/pictures.h"
#include "formats/xm.h"
#include "music/music.h"
#include "worlds/worlds.h"
#include "objects/objects.h"
#include "karate/karate.h"

namespace {

// 1 KB = 1000 bytes here: the shares and the margin add up to the data area
// of 4,425,452 bytes.
constexpr uint32_t kKB = 1000;

std::vector<uint8_t> module_file(const XmModule& module, const char* name)
{
    const std::string problem = xm_check(module);
    if (!problem.empty())
        throw std::runtime_error(std::string(name) + " cannot be written: " + problem);
    return xm_write(module);
}

std::vector<uint8_t> make_fandor_xm() { return module_file(compose_fandor(), "fandor.xm"); }
std::vector<uint8_t> make_fandor2_xm() { return module_file(compose_fandor2(), "fandor2.xm"); }

}  // namespace

const std::vector<BudgetShare>& budget_shares()
{
    static const std::vector<BudgetShare> shares = {
        {"music", 1200 * kKB},
        {"full-screen pictures", 900 * kKB},
        {"worlds", 1100 * kKB},
        {"other pictures", 400 * kKB},
        {"objects and materials", 300 * kKB},
        {"animation and paths", 450 * kKB},
    };
    return shares;
}

const std::vector<ManifestEntry>& show_manifest()
{
    static const std::vector<ManifestEntry> entries = {
        {"title.tga", make_title_tga, true, "full-screen pictures"},
        {"back.tga", make_back_tga, true, "full-screen pictures"},
        {"demon.tga", make_demon_tga, true, "full-screen pictures"},
        {"fandor.xm", make_fandor_xm, true, "music"},
        {"fandor2.xm", make_fandor2_xm, true, "music"},
        // Worlds are read piece by piece from the archive, so never packed.
        {"start.wrl", make_start_wrl, false, "worlds"},
        {"start.cam", make_start_cam, true, "animation and paths"},
        {"cueva.wrl", make_cueva_wrl, false, "worlds"},
        {"cueva.cam", make_cueva_cam, true, "animation and paths"},
        {"bump.tga", make_bump_tga, true, "other pictures"},
        {"jarron.tkm", make_jarron_tkm, true, "objects and materials"},
        {"jarron.seq", make_jarron_seq, true, "animation and paths"},
        {"bump.cam", make_bump_cam, true, "animation and paths"},
        {"tatami.wrl", make_tatami_wrl, false, "worlds"},
        {"karate.tkm", make_karate_tkm, true, "objects and materials"},
        {"gi.gou", make_gi_gou, true, "objects and materials"},
        {"skin.gou", make_skin_gou, true, "objects and materials"},
        {"belt.gou", make_belt_gou, true, "objects and materials"},
        {"hair.gou", make_hair_gou, true, "objects and materials"},
        {"karate.seq", make_karate_seq, true, "animation and paths"},
        {"karate.cam", make_karate_cam, true, "animation and paths"},
    };
    return entries;
}

const ManifestEntry* find_manifest_entry(const char* name)
{
    for (const ManifestEntry& e : show_manifest())
        if (std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}
