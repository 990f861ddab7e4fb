/*
 * Hashes a picture's raw pixel bytes and formats the list line, putting "-" for a null or empty
 * part so the field is never blank.
 */
#include "platform/frame_hashes.h"

#include <xxhash.h>

uint64_t frame_hash(const uint32_t* picture, size_t pixels)
{
    return XXH3_64bits(picture, pixels * sizeof(uint32_t));
}

int format_hash_line(char* line, size_t size, uint64_t frame, double seconds, const char* part, uint64_t hash)
{
    return std::snprintf(line, size, "%06llu %.4f %s %016llx\n", static_cast<unsigned long long>(frame), seconds,
                         part && *part ? part : "-", static_cast<unsigned long long>(hash));
}
