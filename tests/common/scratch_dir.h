// A fresh working directory for tests that read and write loose files, and
// small file helpers. The previous directory is restored when it ends.
#pragma once

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

// Moves the whole process into a new empty directory for as long as the object lives, so relative
// names in a test, and in programs it starts, land there. The destructor goes back first and then
// deletes the directory with all it holds. An empty path means that the set-up failed, and then
// nothing is deleted. The helpers below take names relative to that directory and report failure
// by false or an empty result.
struct ScratchDir {
    std::string path;
    std::string previous;

    ScratchDir()
    {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd))
            previous = cwd;
        char tmpl[] = "/tmp/tarvok_data_test_XXXXXX";
        if (mkdtemp(tmpl)) {
            path = tmpl;
            if (chdir(tmpl) != 0)
                path.clear();
        }
    }

    ~ScratchDir()
    {
        if (!previous.empty() && chdir(previous.c_str()) != 0)
            std::perror("chdir");
        if (!path.empty())
            std::system(("rm -rf '" + path + "'").c_str());
    }

    // A copy would delete the same directory a second time.
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};

inline bool write_file(const std::string& name, const std::vector<uint8_t>& bytes)
{
    std::FILE* f = std::fopen(name.c_str(), "wb");
    if (!f)
        return false;
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // The file is closed even after a short write, and closing can itself fail when buffered bytes
    // are flushed.
    return std::fclose(f) == 0 && ok;
}

inline bool file_exists(const std::string& name)
{
    return access(name.c_str(), F_OK) == 0;
}

inline std::vector<uint8_t> read_file(const std::string& name)
{
    std::vector<uint8_t> out;
    std::FILE* f = std::fopen(name.c_str(), "rb");
    if (!f)
        return out;
    // An int, so that the byte 0xFF stays distinct from EOF.
    int c;
    while ((c = std::fgetc(f)) != EOF)
        out.push_back(uint8_t(c));
    std::fclose(f);
    return out;
}

inline bool make_dir(const std::string& name)
{
    return mkdir(name.c_str(), 0755) == 0;
}

// Names in a directory (without "." and "..").
inline std::set<std::string> list_dir(const std::string& dir)
{
    std::set<std::string> names;
    if (DIR* d = opendir(dir.c_str())) {
        while (dirent* e = readdir(d)) {
            std::string n = e->d_name;
            if (n != "." && n != "..")
                names.insert(n);
        }
        closedir(d);
    }
    return names;
}
