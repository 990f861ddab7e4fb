// tarvok-data: makes the show's archive from the generators of the manifest.
//
//   tarvok-data OUT.dat [--only NAME...] [--preview DIR]
//
// Every entry is generated (on a few threads; each entry depends only on its
// own generator, so the archive is the same bytes on every run), packed by the
// archive writer and written to OUT.dat through a temporary file, so that a
// failed build never leaves half an archive behind. A table of sizes per entry
// and per budget share follows.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "data/archive.h"
#include "formats/archive_write.h"
#include "formats/tga_view.h"
#include "manifest.h"

namespace {

// Turns the command line into a list of manifest entries, runs their generators in parallel and
// packs the results into one archive. The list fixes an order that the built results, the
// archive's files and the packed sizes share, so index i means the same entry throughout. A
// generator, preview or packing step that reports failure ends the run before the output path is
// touched.
const char kUsage[] =
    "usage: tarvok-data OUT.dat [--only NAME...] [--preview DIR]\n"
    "Makes the show's data archive OUT.dat from the generators in content/.\n"
    "  --only NAME...  build just these entries (the archive then holds only them)\n"
    "  --preview DIR   also write every picture into DIR, with a PNG of it as the\n"
    "                  program sees it (read by its own TGA readers, in RGB565)\n"
    "  --help          this text\n"
    "Entries:\n";

// Filled by parse(). An empty name list selects the whole manifest, and an empty preview directory
// means no previews.
struct Options {
    std::string out;
    std::vector<std::string> only;
    std::string preview_dir;
};

// One entry's outcome; a non-empty error marks it as failed, and main then writes no archive.
struct Built {
    std::vector<uint8_t> data;
    double seconds = 0;
    std::string error;
};

// The stream is a parameter because requested help goes to stdout, while the same text after a
// mistake goes to stderr.
void print_usage(std::FILE* f)
{
    std::fputs(kUsage, f);
    for (const ManifestEntry& e : show_manifest())
        std::fprintf(f, "  %-14s %s\n", e.name, e.share);
}

// 0 to go on, else the exit code.
int parse(int argc, char** argv, Options& opt)
{
    // While this is set, bare words are entry names; --preview clears it. So in "--only a.tga
    // --preview d out.dat" the last word is the archive again.
    bool in_only = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            print_usage(stdout);
            // Negative means help was shown: main must stop, but with exit code 0.
            return -1;
        }
        if (a == "--only") {
            in_only = true;
            continue;
        }
        if (a == "--preview") {
            in_only = false;
            if (i + 1 >= argc) {
                std::fprintf(stderr, "tarvok-data: --preview needs a directory\n");
                return 2;
            }
            opt.preview_dir = argv[++i];
            continue;
        }
        // A lone "-" is not an option and falls through as an ordinary word.
        if (a.size() > 1 && a[0] == '-') {
            std::fprintf(stderr, "tarvok-data: unknown option %s\n", a.c_str());
            print_usage(stderr);
            return 2;
        }
        if (in_only) {
            // Checked here so that a mistyped name stops the run before any generator has spent
            // time.
            if (!find_manifest_entry(a.c_str())) {
                std::fprintf(stderr, "tarvok-data: no entry named %s (the archive name comes first)\n", a.c_str());
                print_usage(stderr);
                return 2;
            }
            opt.only.push_back(a);
        } else if (opt.out.empty()) {
            opt.out = a;
        } else {
            std::fprintf(stderr, "tarvok-data: one output archive only (%s, %s)\n", opt.out.c_str(), a.c_str());
            return 2;
        }
    }
    if (opt.out.empty()) {
        print_usage(stderr);
        return 2;
    }
    return 0;
}

std::vector<const ManifestEntry*> selected_entries(const Options& opt)
{
    std::vector<const ManifestEntry*> list;
    // Walking the manifest, not the --only names, keeps manifest order and makes a name given
    // twice count once. The list holds pointers, so the manifest must outlive it.
    for (const ManifestEntry& e : show_manifest())
        if (opt.only.empty() || std::find(opt.only.begin(), opt.only.end(), e.name) != opt.only.end())
            list.push_back(&e);
    return list;
}

// Runs the generators on a few threads and reports each as it is done.
std::vector<Built> build_all(const std::vector<const ManifestEntry*>& entries)
{
    // Sized before the threads start: each worker writes only its own slots, so the vector never
    // reallocates and the results need no lock.
    std::vector<Built> built(entries.size());
    std::atomic<size_t> next{0};
    std::mutex print_lock;
    auto worker = [&]() {
        for (;;) {
            // The atomic counter gives each index to exactly one worker; an index past the end
            // tells that worker to finish.
            const size_t i = next.fetch_add(1);
            if (i >= entries.size())
                return;
            const auto t0 = std::chrono::steady_clock::now();
            // An exception escaping a thread would terminate the program. Kept as text, it lets
            // the other entries finish and main report every failure together.
            try {
                built[i].data = entries[i]->make();
            } catch (const std::exception& ex) {
                built[i].error = ex.what();
            }
            built[i].seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            // Taken only after the generator has run, so it keeps report lines whole without
            // making the generators wait for each other.
            std::lock_guard<std::mutex> guard(print_lock);
            if (built[i].error.empty())
                std::printf("  made %-14s %9zu bytes  %6.2f s\n", entries[i]->name, built[i].data.size(), built[i].seconds);
            else
                std::printf("  FAILED %-12s %s\n", entries[i]->name, built[i].error.c_str());
            std::fflush(stdout);
        }
    };
    // At most 8 threads and no more than there are entries: 3 entries on 16 cores give min(3, 8) =
    // 3. hardware_concurrency() may return 0, which the outer max raises to 1.
    const unsigned n = std::max(1u, std::min<unsigned>(unsigned(entries.size()), std::min(8u, std::thread::hardware_concurrency())));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < n; ++t)
        threads.emplace_back(worker);
    // The results may be read only after every join, which also makes the workers' writes visible
    // here.
    for (auto& t : threads)
        t.join();
    return built;
}

bool write_file(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose comes first in the condition so that the file is closed even after a short write.
    return std::fclose(f) == 0 && ok;
}

// Writes through a temporary file in the same directory, then renames it.
bool write_atomically(const std::string& path, const std::vector<uint8_t>& bytes)
{
    // Sharing the target's directory keeps the rename within one file system, and the process id
    // keeps two simultaneous runs off each other's temporary file.
    const std::string tmp = path + ".tmp" + std::to_string(long(getpid()));
    if (!write_file(tmp, bytes)) {
        std::remove(tmp.c_str());
        return false;
    }
    // On POSIX the rename replaces an existing archive in one step, so a reader finds either the
    // old one or the new one.
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

bool ends_with(const std::string& s, const char* tail)
{
    const size_t n = std::strlen(tail);
    // The size test must come first: for a name shorter than the tail the unsigned subtraction
    // would wrap.
    return s.size() >= n && s.compare(s.size() - n, n, tail) == 0;
}

// Goes on after a failed picture so that one run reports every problem, and returns false if there
// was one.
bool write_previews(const std::string& dir, const std::vector<const ManifestEntry*>& entries,
                    const std::vector<Built>& built)
{
    // The result is ignored because the directory may already exist; if it could not be made,
    // writing the first picture fails and says so.
    mkdir(dir.c_str(), 0777);
    bool ok = true;
    for (size_t i = 0; i < entries.size(); ++i) {
        const std::string name = entries[i]->name;
        if (!ends_with(name, ".tga"))
            continue;
        const std::string file = dir + "/" + name;
        View565 view;
        std::string error;
        if (!write_file(file, built[i].data)) {
            std::fprintf(stderr, "tarvok-data: cannot write %s\n", file.c_str());
            ok = false;
        } else if (!tga_view_565(built[i].data, view, error)) {
            std::fprintf(stderr, "tarvok-data: %s: %s\n", name.c_str(), error.c_str());
            ok = false;
        } else if (!write_view_png((file + ".png").c_str(), view)) {
            std::fprintf(stderr, "tarvok-data: cannot write %s.png\n", file.c_str());
            ok = false;
        } else {
            std::printf("  preview %s.png (%dx%d)\n", file.c_str(), view.width, view.height);
        }
    }
    return ok;
}

void print_table(const std::vector<const ManifestEntry*>& entries, const std::vector<ArchiveFile>& files,
                 const ArchiveWriteResult& result)
{
    std::printf("\n%-16s %10s %10s  %-10s %s\n", "name", "size", "packed", "stored as", "share");
    for (size_t i = 0; i < entries.size(); ++i) {
        // Worked out here from the entry's flag, its size and its name, not read from the writer's
        // result.
        const bool compressed = files[i].compress && !files[i].data.empty() && !archive_name_must_be_stored(files[i].name);
        std::printf("%-16s %10zu %10u  %-10s %s\n", entries[i]->name, files[i].data.size(), unsigned(result.packed[i]),
                    compressed ? "compressed" : "stored", entries[i]->share);
    }
    std::printf("\n%-24s %10s %10s %10s\n", "share", "used", "budget", "left");
    uint64_t budgeted = 0;
    for (const BudgetShare& s : budget_shares()) {
        uint64_t used = 0;
        // Shares are matched by their text; an entry whose share is not in the budget list counts
        // only in the total below.
        for (size_t i = 0; i < entries.size(); ++i)
            if (std::strcmp(entries[i]->share, s.name) == 0)
                used += result.packed[i];
        budgeted += s.bytes;
        // Signed arithmetic lets an overspent share show as negative: 1200 used of 1000 prints
        // -200 and OVER.
        std::printf("%-24s %10llu %10u %10lld%s\n", s.name, (unsigned long long)used, unsigned(s.bytes),
                    (long long)s.bytes - (long long)used, used > s.bytes ? "  OVER" : "");
    }
    uint64_t total = 0;
    for (uint32_t p : result.packed)
        total += p;
    // Packed data has the room between the header and the directory's fixed offset. The margin is
    // what the budgets leave unclaimed of it, whereas the last line subtracts what was really
    // used.
    const uint64_t area = kArchiveDirectoryOffset - kArchiveHeaderSize;
    std::printf("%-24s %10s %10llu\n", "margin", "", (unsigned long long)(area - budgeted));
    std::printf("\n%zu files, %llu bytes packed; data ends at %llu, %lld bytes left below the directory at %u\n",
                entries.size(), (unsigned long long)total, (unsigned long long)(kArchiveHeaderSize + total),
                (long long)area - (long long)total, unsigned(kArchiveDirectoryOffset));
}

}  // namespace

int main(int argc, char** argv)
{
    Options opt;
    const int parsed = parse(argc, argv, opt);
    if (parsed != 0)
        return parsed < 0 ? 0 : parsed;

    const auto t0 = std::chrono::steady_clock::now();
    const std::vector<const ManifestEntry*> entries = selected_entries(opt);
    std::printf("tarvok-data: making %zu files\n", entries.size());
    std::fflush(stdout);
    std::vector<Built> built = build_all(entries);
    bool failed = false;
    for (size_t i = 0; i < entries.size(); ++i)
        if (!built[i].error.empty()) {
            std::fprintf(stderr, "tarvok-data: %s: %s\n", entries[i]->name, built[i].error.c_str());
            failed = true;
        }
    if (failed) {
        std::fprintf(stderr, "tarvok-data: %s not written\n", opt.out.c_str());
        return 1;
    }
    // Previews must come before the loop below, which moves the bytes out of the built results.
    if (!opt.preview_dir.empty() && !write_previews(opt.preview_dir, entries, built))
        return 1;

    std::vector<ArchiveFile> files;
    for (size_t i = 0; i < entries.size(); ++i)
        files.push_back({entries[i]->name, std::move(built[i].data), entries[i]->compress});
    std::printf("  packing...\n");
    std::fflush(stdout);
    const ArchiveWriteResult result = archive_write(files);
    if (!result.ok) {
        std::fprintf(stderr, "tarvok-data: the archive cannot be made: %s\n", result.error.c_str());
        std::fprintf(stderr, "tarvok-data: %s not written\n", opt.out.c_str());
        return 1;
    }
    // Sizes come from the files, which now own the data. A share over its budget is only reported;
    // the archive is still written.
    print_table(entries, files, result);
    if (!write_atomically(opt.out, result.bytes)) {
        std::fprintf(stderr, "tarvok-data: cannot write %s\n", opt.out.c_str());
        return 1;
    }
    std::printf("wrote %s (%zu bytes) in %.1f s\n", opt.out.c_str(), result.bytes.size(),
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    return 0;
}
