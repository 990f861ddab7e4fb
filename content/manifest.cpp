/*
 * Describes the contents of the show's archive as a static table that pairs a file name with the
 * function generating its bytes, a packing flag and the budget share those bytes count against.
 * Building the table generates no data: it holds function pointers, and the work happens when a
 * caller invokes make on an entry. The share strings tie the table to the budget list, so both
 * must spell them the same. The two music modules pass a check before they are serialized, and a
 * failed check comes out of make as an exception.
 */
#include "manifest.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "art/finale_pictures.h"
#include "art/metal.h"
#include "art/pictures.h"
#include "art/ray_pictures.h"
#include "effects/meta_data.h"
#include "formats/xm.h"
#include "music/music.h"
#include "objects/objects.h"
#include "karate/karate.h"
#include "paths/ray_paths.h"
#include "paths/ribbon_paths.h"
#include "worlds/worlds.h"

namespace {

// 1 KB = 1000 bytes here: the shares and the margin add up to the data area
// of 4,425,452 bytes.
constexpr uint32_t kKB = 1000;

// An empty string from xm_check means the module can be written; any other text is thrown behind
// the file name, so a bad module gives a message instead of bytes. The name is used for that
// message alone.
std::vector<uint8_t> module_file(const XmModule& module, const char* name)
{
    const std::string problem = xm_check(module);
    if (!problem.empty())
        throw std::runtime_error(std::string(name) + " cannot be written: " + problem);
    return xm_write(module);
}

// The make field takes a plain function without arguments, so these wrappers bind a composer to
// its file name. Nothing is cached here: a second call composes and serializes again.
std::vector<uint8_t> make_fandor_xm() { return module_file(compose_fandor(), "fandor.xm"); }
std::vector<uint8_t> make_fandor2_xm() { return module_file(compose_fandor2(), "fandor2.xm"); }

}  // namespace

const std::vector<BudgetShare>& budget_shares()
{
    // The shares add up to 4350 * 1000 = 4,350,000 bytes, which leaves 75,452 bytes of the data
    // area as margin. Raising one share eats into that margin unless another is lowered.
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
    // Built on the first call and kept until the program exits, so references and entry pointers
    // taken from it stay valid in between.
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
        // The vase part: its texture, mesh, animation and camera.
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
        // The metaballs: the case table, the balls' paths, the chrome map.
        {"iso.dat", make_iso_dat, true, "animation and paths"},
        {"ruta0.dat", make_ruta0_dat, true, "animation and paths"},
        {"ruta1.dat", make_ruta1_dat, true, "animation and paths"},
        {"ruta2.dat", make_ruta2_dat, true, "animation and paths"},
        {"metal7.tga", make_metal7_tga, true, "other pictures"},
        // The ray part: floor, the light's glow and flare, the four paths.
        {"newdone.tga", make_newdone_tga, true, "other pictures"},
        {"far1.tga", make_far1_tga, true, "other pictures"},
        {"far3.tga", make_far3_tga, true, "other pictures"},
        {"mainligt.tga", make_mainligt_tga, true, "other pictures"},
        {"near1.tga", make_near1_tga, true, "other pictures"},
        {"near2.tga", make_near2_tga, true, "other pictures"},
        {"near3.tga", make_near3_tga, true, "other pictures"},
        {"near4.tga", make_near4_tga, true, "other pictures"},
        {"near5.tga", make_near5_tga, true, "other pictures"},
        {"near6.tga", make_near6_tga, true, "other pictures"},
        {"light.pth", make_light_pth, true, "animation and paths"},
        {"sphere1.pth", make_sphere1_pth, true, "animation and paths"},
        {"sphere3.pth", make_sphere3_pth, true, "animation and paths"},
        {"sphere4.pth", make_sphere4_pth, true, "animation and paths"},
        // The finale: the blanket's paths, its texture and the three overlays.
        {"ruta.nfo", make_ruta_nfo, false, "animation and paths"},
        {"ruta2.nfo", make_ruta2_nfo, false, "animation and paths"},
        {"manta.tga", make_manta_tga, true, "other pictures"},
        {"credit.tga", make_credit_tga, true, "other pictures"},
        {"greet1.tga", make_greet1_tga, true, "other pictures"},
        {"greet2.tga", make_greet2_tga, true, "other pictures"},
    };
    return entries;
}

// Compares exactly and case-sensitively, so the name must be written as in the table, and it must
// not be null because strcmp reads it. Of two entries with the same name, the first would be
// found. The result points into the static table, so the caller does not own it.
const ManifestEntry* find_manifest_entry(const char* name)
{
    for (const ManifestEntry& e : show_manifest())
        if (std::strcmp(e.name, name) == 0)
            return &e;
    return nullptr;
}
