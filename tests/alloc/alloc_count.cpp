// The allocation check build of the program (tarvok_alloc_check): the show
// itself, with every heap allocation on the main thread counted between one
// present_frame and the next.
//
// A part's frame loop runs from its first present_frame to its last, and
// must allocate nothing. Loading and releasing happen before the first and
// after the last present of a loop, and such steps are logged (the part line
// of the sequence, the loaders' lines), so a stretch between two presents
// that logs something is set-up or tear-down. So is the first stretch after
// one that logs: a part may show a first picture, then set up without a log
// line of its own. Every later stretch that logs nothing is a frame, and each
// allocation in it is counted against the part whose line was logged last at
// level 0. At the end of the show (or of a
// run ended by Escape) one line per part goes to standard error:
//   "allocation check: PART: F frames, A allocations"
// and the exit code is 3 if any part allocated in a frame.
//
// malloc and its relatives are replaced for the whole process (operator new
// goes through malloc); present_frame, log_message and demo_exit are wrapped
// at link time (--wrap), so the program's sources stay as they are.
#include <pthread.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
void __libc_free(void*);
}

namespace {

pthread_t main_thread;
bool counting = false;          // set once the main thread is known
uint64_t allocations_since_present = 0;
bool logged_since_present = false;
bool presented_before = false;
bool settled = false;  // a stretch without a log line has passed since the last one

constexpr int kMaxParts = 32;
struct PartTally {
    char name[48];
    uint64_t frames;
    uint64_t allocations;
};
PartTally tallies[kMaxParts];
int part_count = 0;
int current_part = -1;

inline void count_one()
{
    if (counting && pthread_equal(pthread_self(), main_thread))
        ++allocations_since_present;
}

struct StartCounting {
    StartCounting()
    {
        main_thread = pthread_self();
        counting = true;
    }
} start_counting;

void enter_part(const char* line)
{
    if (!*line)
        return;  // the empty line before a part
    for (int i = 0; i < part_count; ++i)
        if (std::strcmp(tallies[i].name, line) == 0) {
            current_part = i;
            return;
        }
    if (part_count == kMaxParts)
        return;
    PartTally& t = tallies[part_count];
    std::snprintf(t.name, sizeof t.name, "%.47s", line);
    t.frames = 0;
    t.allocations = 0;
    current_part = part_count++;
}

// Writes the tallies; true if any part allocated in a frame.
bool report()
{
    bool any = false;
    for (int i = 0; i < part_count; ++i) {
        const PartTally& t = tallies[i];
        if (t.frames == 0)
            continue;  // a driver step, not a part
        std::fprintf(stderr, "allocation check: %s: %llu frames, %llu allocations\n", t.name,
                     (unsigned long long)t.frames, (unsigned long long)t.allocations);
        any |= t.allocations != 0;
    }
    return any;
}

}  // namespace

extern "C" {

void* malloc(size_t size)
{
    count_one();
    return __libc_malloc(size);
}

void* calloc(size_t n, size_t size)
{
    count_one();
    return __libc_calloc(n, size);
}

void* realloc(void* p, size_t size)
{
    count_one();
    return __libc_realloc(p, size);
}

void* memalign(size_t alignment, size_t size)
{
    count_one();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size)
{
    count_one();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size)
{
    count_one();
    void* p = __libc_memalign(alignment, size);
    if (!p)
        return 12;  // ENOMEM
    *out = p;
    return 0;
}

void free(void* p)
{
    __libc_free(p);
}

uint32_t* __real__Z13present_framePKt(const uint16_t* picture);
void __real__Z11log_messageiPKcz(int level, const char* format, ...);
[[noreturn]] void __real__Z9demo_exitv();

uint32_t* __wrap__Z13present_framePKt(const uint16_t* picture)
{
    if (presented_before && !logged_since_present) {
        if (settled && current_part >= 0) {
            ++tallies[current_part].frames;
            tallies[current_part].allocations += allocations_since_present;
        }
        settled = true;
    }
    // present_frame's own work belongs to the frame it shows.
    allocations_since_present = 0;
    uint32_t* result = __real__Z13present_framePKt(picture);
    presented_before = true;
    logged_since_present = false;
    return result;
}

void __wrap__Z11log_messageiPKcz(int level, const char* format, ...)
{
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    logged_since_present = true;
    settled = false;
    if (level == 0)
        enter_part(line);
    __real__Z11log_messageiPKcz(level, "%s", line);
}

[[noreturn]] void __wrap__Z9demo_exitv()
{
    bool allocated = report();
    std::fflush(stderr);
    if (allocated) {
        std::fflush(stdout);
        std::_Exit(3);
    }
    __real__Z9demo_exitv();
}

}  // extern "C"
