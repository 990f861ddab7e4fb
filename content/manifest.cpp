#include "manifest.h"

#include <cstring>

#include "art/pictures.h"

namespace {

// 1 KB = 1000 bytes here: the shares and the margin add up to the data area
// of 4,425,452 bytes.
constexpr uint32_t kKB = 1000;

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
