// What the archive tool's commands share: whole files in and out, and the
// archive's directory read with every field checked against the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The whole file; false if it cannot be read.
bool tk_read_file(const std::string& path, std::vector<uint8_t>& bytes);
// Writes a temporary file beside path, then renames it over path.
bool tk_write_file_atomically(const std::string& path, const std::vector<uint8_t>& bytes);

struct TkEntry {
    std::string name;      // as stored (not case-folded)
    uint32_t size = 0;
    uint32_t compressed = 0;
    uint32_t offset = 0;
    uint32_t extent = 0;   // bytes up to the next entry's offset (file order) or the directory
    bool name_terminated = true;  // a zero byte within the 24-byte field
};

struct TkArchive {
    std::vector<uint8_t> bytes;     // the whole archive file
    std::vector<TkEntry> entries;   // directory order
};

// Reads and checks the header and directory: false with the reason when the
// file is missing, too short, has another signature or a directory beyond
// its end. Entries are not checked here (see tkpack verify).
bool tk_load_archive(const std::string& path, TkArchive& archive, std::string& error);

// A name from an archive, fit to print: control characters, DEL and bytes
// from 0x80 up as \xNN, so that a name cannot move the cursor, end a line or
// send a terminal an escape sequence.
std::string tk_printable(const std::string& name);
// True when the name holds a control character (below 0x20, DEL, or the
// 8-bit controls 0x80..0x9F): such a name is not made into a file.
bool tk_has_control_characters(const std::string& name);

// Lower case A-Z only, as the program folds names.
std::string tk_fold_name(const std::string& name);

// True when the word is --help or -h.
bool tk_wants_help(int argc, char** argv);

// The start of a command that takes exactly word_count words: with --help it
// prints the usage and gives 0, with another count it prints the usage on
// stderr and gives 2; -1 means go on.
int tk_check_words(int argc, char** argv, const char* usage, int word_count);
// tk_load_archive that says on stderr why it failed.
bool tk_load_archive_or_say(const std::string& path, TkArchive& archive);
