// Every file of the show's archive: its name, the generator that makes it, how
// it is stored, and which share of the archive's budget it counts against.
#pragma once

#include <cstdint>
#include <vector>

struct ManifestEntry {
    const char* name;                   // archive name, lower case
    std::vector<uint8_t> (*make)();     // the file's bytes; throws std::runtime_error on failure
    bool compress;                      // LZARI unless the program reads it from the archive in place
    const char* share;                  // BudgetShare::name
};

// A kind of data and the packed bytes it may take in the archive.
struct BudgetShare {
    const char* name;
    uint32_t bytes;
};

// The files in archive order.
const std::vector<ManifestEntry>& show_manifest();
// Null when there is no such entry.
const ManifestEntry* find_manifest_entry(const char* name);
// The shares of the data area; whatever they leave free is the margin.
const std::vector<BudgetShare>& budget_shares();
