/*
 * Turns the command line into an Options value and builds the help text from the same two tables.
 * parse_options makes two passes: it searches the joined line for the slash switches, then walks
 * the words for long options, fetching a value where the table row asks for one. The row's apply
 * function checks that value and stores it, or fills error, and the first failure ends the parse.
 * Once all words are read, a recording path turns headless on. The part lookups at the end read
 * kPartTable, which also gives --part its names.
 */
#include "driver/options.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "platform/capture.h"
#include "platform/input.h"

namespace {

using ApplyOption = bool (*)(Options& options, const char* value, std::string& error);

// One row per long option. The argument field is more than help text: parse_options fetches a
// value only when it is set, and otherwise calls apply with a null value.
struct OptionEntry {
    const char* name;      // with its leading "--"
    const char* argument;  // null when the option takes no value
    const char* help;      // one line of the help text
    // Stores the checked value in options and returns true, or describes the problem in error and
    // returns false.
    ApplyOption apply;
};

// Accepts text only if all of it is a decimal number within low..high; value is left alone on
// failure. "12x" fails because end stops at the x.
bool parse_int(const char* text, long low, long high, long& value)
{
    // strtol turns an empty string into 0 with nothing left over, so without this test "--crf="
    // would pass as quality 0.
    if (!*text)
        return false;
    // strtol sets errno on overflow but doesn't clear it on success, so an old error would
    // otherwise refuse a good number.
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(text, &end, 10);
    if (errno || *end || v < low || v > high)
        return false;
    value = v;
    return true;
}

bool apply_press(Options& options, const char* value, std::string& error)
{
    const char* at = std::strrchr(value, '@');
    // Both sides must be non-empty. An empty time would otherwise read as 0, as strtod leaves
    // nothing over to complain about.
    if (!at || at == value || !at[1]) {
        error = std::string("--press wants KEY@SECONDS, not '") + value + "'";
        return false;
    }
    std::string name(value, size_t(at - value));
    Key key = key_from_name(name.c_str());
    if (key == KEY_COUNT) {
        error = "--press: unknown key '" + name + "'";
        return false;
    }
    errno = 0;
    char* end = nullptr;
    double seconds = std::strtod(at + 1, &end);
    // strtod accepts "inf" and "nan" without an error, and a NaN also slips past the test for
    // negative values, hence the isfinite check.
    if (errno || *end || !std::isfinite(seconds) || seconds < 0) {
        error = std::string("--press: bad time '") + (at + 1) + "' (seconds, 0 or more)";
        return false;
    }
    options.platform.presses.push_back({key, seconds});
    return true;
}

// The recording options run the show headless: they need its virtual clock.
bool set_recording(std::string& path, const char* value, const char* option, std::string& error)
{
    // parse_options takes an empty path to mean that no recording was asked for, so "--capture="
    // would be ignored silently if it were let through.
    if (!*value) {
        error = std::string(option) + " wants a file name";
        return false;
    }
    path = value;
    return true;
}

// Every long option, in the order the help lists them. The help text is made
// from this table, so a new option is documented where it is parsed.
const OptionEntry kOptions[] = {
    {"--help", nullptr, "show this help and exit",
     [](Options& o, const char*, std::string&) { o.help = true; return true; }},
    {"--version", nullptr, "print the version and exit",
     [](Options& o, const char*, std::string&) { o.version = true; return true; }},
    {"--window", nullptr, "run in a window without asking",
     [](Options& o, const char*, std::string& e) {
         // Only the opposite choice is refused, so repeating --window is fine. --fullscreen makes
         // the mirrored test, which catches the pair in either order.
         if (o.screen == ScreenChoice::FullScreen) {
             e = "--window and --fullscreen exclude each other";
             return false;
         }
         o.screen = ScreenChoice::Window;
         return true;
     }},
    {"--fullscreen", nullptr, "run full screen without asking (/log still forces a window)",
     [](Options& o, const char*, std::string& e) {
         if (o.screen == ScreenChoice::Window) {
             e = "--window and --fullscreen exclude each other";
             return false;
         }
         o.screen = ScreenChoice::FullScreen;
         return true;
     }},
    {"--headless", nullptr, "no window and no sound: a virtual clock, as fast as the machine",
     [](Options& o, const char*, std::string&) { o.platform.headless = true; return true; }},
    {"--nosound", nullptr, "no audio device; the music clock still runs in real time",
     [](Options& o, const char*, std::string&) { o.platform.nosound = true; return true; }},
    {"--part", "NAME", "begin at a part: start title bump3d metaballs ray karateka cueva part blanket",
     [](Options& o, const char* v, std::string& e) {
         // first_part changes only when the name matches. The names in the help line above are
         // typed by hand, so a change in kPartTable has to be repeated there.
         if (demo_part_from_name(v, o.first_part))
             return true;
         e = std::string("--part: unknown part '") + v + "'";
         return false;
     }},
    {"--fps", "N", "headless: frames per second of the virtual clock, 1 to 1000 (default 60; 60000/1001 too)",
     [](Options& o, const char* v, std::string& e) {
         if (!parse_frame_rate(v, o.platform.fps, o.platform.fps_den)) {
             e = std::string("--fps wants a rate from 1 to 1000 such as 60 or 60000/1001, not '") + v + "'";
             return false;
         }
         return true;
     }},
    {"--press", "KEY@SECONDS", "headless: press a key at a show time, e.g. esc@30 or f1@12.5 (repeatable)",
     apply_press},
    {"--dump-frames", "DIR", "headless: write presented pictures as PNG files into DIR",
     [](Options& o, const char* v, std::string& e) {
         struct stat info;
         // A path that doesn't exist yet passes, since stat fails on it; only an empty value or an
         // existing path that isn't a folder is refused.
         if (!*v || (stat(v, &info) == 0 && !S_ISDIR(info.st_mode))) {
             e = *v ? std::string("--dump-frames: '") + v + "' is not a folder" : "--dump-frames wants a folder";
             return false;
         }
         o.platform.dump_dir = v;
         return true;
     }},
    {"--capture", "FILE", "record the show, pictures and music, into FILE: MP4 (H.264, AAC), or lossless "
                          "Matroska (FFV1, FLAC) when it ends in .mkv (implies --headless)",
     [](Options& o, const char* v, std::string& e) { return set_recording(o.platform.capture_path, v, "--capture", e); }},
    {"--crf", "N", "with --capture: H.264 quality, 0 (best) to 51 (default 18)",
     [](Options& o, const char* v, std::string& e) {
         long n = 0;
         if (!parse_int(v, 0, 51, n)) {
             e = std::string("--crf wants a whole number from 0 to 51, not '") + v + "'";
             return false;
         }
         // The range check has already limited n to 0..51, so narrowing it to int loses nothing.
         o.platform.crf = int(n);
         return true;
     }},
    {"--scale", "N", "pictures N times larger, 1 to 8: the window, and the capture (nearest pixels)",
     [](Options& o, const char* v, std::string& e) {
         long n = 0;
         if (!parse_int(v, 1, 8, n)) {
             e = std::string("--scale wants a whole number from 1 to 8, not '") + v + "'";
             return false;
         }
         o.platform.scale = int(n);
         return true;
     }},
    {"--filter", "nearest|linear", "how a window or full screen scales the picture (default nearest)",
     [](Options& o, const char* v, std::string& e) {
         if (std::strcmp(v, "nearest") != 0 && std::strcmp(v, "linear") != 0) {
             e = std::string("--filter wants nearest or linear, not '") + v + "'";
             return false;
         }
         // Only the two accepted words get this far, so false here means nearest.
         o.platform.linear_filter = std::strcmp(v, "linear") == 0;
         return true;
     }},
    {"--hashes", "FILE", "write one line per presented picture (number, time, part, hash) (implies --headless)",
     [](Options& o, const char* v, std::string& e) { return set_recording(o.platform.hashes_path, v, "--hashes", e); }},
    {"--contact-sheet", "FILE", "write a PNG grid of labelled pictures, one every 5 s of the show (implies --headless)",
     [](Options& o, const char* v, std::string& e) {
         return set_recording(o.platform.sheet_path, v, "--contact-sheet", e);
     }},
    {"--every", "N", "with --dump-frames: write every Nth picture only (default 1)",
     [](Options& o, const char* v, std::string& e) {
         long n = 0;
         if (!parse_int(v, 1, 1000000, n)) {
             e = std::string("--every wants a whole number from 1 to 1000000, not '") + v + "'";
             return false;
         }
         o.platform.every = int(n);
         return true;
     }},
};

// The show's own switches. They are searched for anywhere in the command line
// (inside longer words and option values too) and are case-sensitive, as the
// show has always done.
struct SwitchEntry {
    const char* text;
    const char* help;  // null: not listed in the help
    // A pointer to member: it names which bool of Options the switch sets, so one loop in
    // parse_options can serve every row.
    bool Options::*flag;
};

const SwitchEntry kSwitches[] = {
    {"/log", "write a progress log to output.log and show it (forces a window)", &Options::log},
    {"/novsynch", "full screen: do not wait for the display's refresh", &Options::no_vsync},
    {"/tovmakep", nullptr, &Options::hidden_1},
    {"/dunirafs", nullptr, &Options::hidden_2},
};


// Matches the whole name, case included: "--win" doesn't find --window. Returns null when no row
// fits.
const OptionEntry* find_option(const std::string& name)
{
    for (const OptionEntry& option : kOptions)
        if (name == option.name)
            return &option;
    return nullptr;
}

}  // namespace

// On failure options keeps whatever was applied before the bad word: "--scale 2 --crf 99" returns
// false with scale already at 2.
bool parse_options(int argc, const char* const* argv, Options& options, std::string& error)
{
    // Starts from the defaults, so nothing from an earlier parse, such as its list of key presses,
    // carries over.
    options = Options{};
    std::string line;
    // Starts at 1 to keep the program's own path out of the search; a folder named /log in it
    // would otherwise set the switch. The space between words stops a switch from forming across
    // two of them.
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += argv[i];
    }
    // Any occurrence counts: "--dump-frames /logs" also turns on /log. These flags are set before
    // the long options are checked, so they hold even if that check fails.
    for (const SwitchEntry& sw : kSwitches)
        options.*sw.flag = line.find(sw.text) != std::string::npos;

    for (int i = 1; i < argc; ++i) {
        const char* word = argv[i];
        if (word[0] != '-')
            continue;  // the switches' territory, or any other word: the show ignores them
        // A lone "-" or a single-dash word such as "-h" ends up here and is an error, unlike words
        // without a dash.
        if (word[1] != '-') {
            error = std::string("unknown option '") + word + "'";
            return false;
        }
        // Cuts at the first '=', so a value may contain more of them: "--capture=a=b.mp4" gives
        // the file a=b.mp4.
        const char* equals = std::strchr(word, '=');
        std::string name = equals ? std::string(word, size_t(equals - word)) : std::string(word);
        const OptionEntry* option = find_option(name);
        if (!option) {
            error = "unknown option '" + name + "'";
            return false;
        }
        const char* value = nullptr;
        if (option->argument) {
            if (equals) {
                value = equals + 1;
            } else if (i + 1 < argc) {
                // Takes the next word whatever it looks like, so "--crf -5" reaches the range
                // check. Advancing i keeps the loop from reading the value again as an option.
                value = argv[++i];
            } else {
                error = name + " wants " + option->argument;
                return false;
            }
        } else if (equals) {
            error = name + " takes no value";
            return false;
        }
        if (!option->apply(options, value, error))
            return false;
    }
    const PlatformConfig& p = options.platform;
    // Done after the loop so that the order of the options doesn't matter. --dump-frames isn't
    // part of this test and leaves headless as it was.
    if (!p.capture_path.empty() || !p.hashes_path.empty() || !p.sheet_path.empty())
        options.platform.headless = true;
    return true;
}

std::string usage_text()
{
    std::string text = "usage: tarvok [options] [switches]\n\noptions:\n";
    for (const OptionEntry& option : kOptions) {
        std::string left = std::string("  ") + option.name;
        if (option.argument)
            left += std::string(" ") + option.argument;
        // Pads the left column to 28 characters, or to two spaces past a longer entry, so the help
        // never touches it: 9 characters grow to 28, while 27 would grow to 29.
        left.resize(std::max<size_t>(left.size() + 2, 28), ' ');
        text += left + option.help + "\n";
    }
    text += "\nswitches (found anywhere in the command line):\n";
    for (const SwitchEntry& sw : kSwitches) {
        if (!sw.help)
            continue;
        std::string left = std::string("  ") + sw.text;
        // A plain resize to 28 would cut a longer entry, so with its two leading spaces a switch
        // has to stay well under 26 characters.
        left.resize(28, ' ');
        text += left + sw.help + "\n";
    }
    // This key list is written by hand, so it must be kept in step with the names key_from_name
    // accepts.
    text += "\nKEY for --press: esc, f1, one of the letters k l z x y w a s d r f, space, up, down,\n"
            "left, right, pageup, pagedown, kp_plus, kp_minus.\n";
    text += "\nKeys: Escape ends the show, F1 saves a screenshot (tarvok00.tga ...).\n"
            "The show reads tarvok.dat from the current folder.\n";
    return text;
}

// The index of the matching row becomes the enum value, so kPartTable must stay in DemoPart order:
// "ray" is found at row 4, which is DemoPart::Ray. The match is exact, and part is untouched when
// it fails.
bool demo_part_from_name(const char* name, DemoPart& part)
{
    for (int i = 0; i < kDemoPartCount; ++i) {
        if (std::strcmp(name, kPartTable[i].name) == 0) {
            part = DemoPart(i);
            return true;
        }
    }
    return false;
}

// The reverse of demo_part_from_name; Particles gives "part". The text belongs to the constant
// table and must not be freed.
const char* demo_part_name(DemoPart part)
{
    return part_entry(part).name;
}

// Blanket gives 0, its order position in the second module, not the pattern number 32 that its
// clock counts from.
int demo_part_first_pattern(DemoPart part)
{
    return part_entry(part).first_order;
}
