#include "manifest.h"

#include <cstring>
#include <stdexcept>
#include <string>

#include "art/pictures.h"
#include "formats/xm.h"
#include "music/music.h"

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
