#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/program_state.h"
#include "data/archive.h"
#include "data/tga.h"
#include "driver/frame_services.h"
#include "driver/secret_part.h"
#include "driver/sequence.h"
#include "driver/startup.h"
#include "objects/bump3d_part.h"
#include "platform/capture_session.h"
#include "platform/input.h"
#include "platform/log.h"
#include "platform/music.h"
#include "platform/platform.h"

namespace {

const char kQuestion[] = "Fullscreen?";
const char kQuestionHidden1[] =
    "Fullscreen?\n\nYou seem to know the old secret key.  \n"
    "Maybe there're more secrets, you'll have to search a bit more.  \nSo, keep trying :)\n\n";
const char kQuestionHidden2[] = "Fullscreen?\n\nYou found the new secret part!\nCongrats!\n";
const char kCaption[] = "Tarvok Win32 by the Tarvok Linux port team";

void start_platform(const PlatformConfig& config)
{
    std::string error;
    bool started = platform_start(config, error);
    if (!config.headless && !platform_has_display())
        fatal_error("No display found: run with --headless");
    if (!started)
        fatal_error("%s", error.c_str());
}

// Why the start-up question could not be shown; empty when it was (or
// when it was answered without asking).
std::string question_failure;

bool ask_full_screen(const Options& options, const char* question)
{
    if (options.platform.headless)
        return false;  // no one to ask: a window's worth of picture
    switch (options.screen) {
    case ScreenChoice::Window:
        return false;
    case ScreenChoice::FullScreen:
        return true;
    case ScreenChoice::Ask:
        break;
    }
    std::string error;
    Answer answer = platform_ask_yes_no(kCaption, question, error);
    if (answer == Answer::NotAsked) {
        question_failure = error;
        std::fprintf(stderr,
                     "tarvok: cannot show the start-up question (%s): running in a window; "
                     "--window or --fullscreen answers it without asking\n",
                     error.c_str());
    }
    return answer == Answer::Yes;
}

uint16_t* load_full_screen_picture(const char* name)
{
    uint16_t* picture = static_cast<uint16_t*>(std::malloc(kFrameBytes));
    if (!picture)
        fatal_error("Can't load Background");
    if (read_tga_picture(name, picture, kFrameWidth, kFrameHeight) != 0)
        fatal_error("Can't open Background");
    return picture;
}

}  // namespace

FMUSIC_MODULE* load_music_module(const char* name, unsigned int mode)
{
    uint8_t* data = archive_extract(name);
    // The file's real length: a fixed length would read past a shorter file.
    // A missing file is handed on as nothing, and the player says what is wrong.
    uint32_t size = data ? archive_file_size(name) : 0;
    FMUSIC_MODULE* module = FMUSIC_LoadSongEx(data, 0, int(size), mode, nullptr, 0);
    std::free(data);  // the player keeps its own copy
    return module;
}

void music_error_exit(int code)
{
    const char* text = music_error_text(code);
    log_message(0, "%s", text);
    std::fprintf(stderr, "tarvok: %s\n", text);
    std::exit(1);
}

void run_show(const Options& options)
{
    start_platform(options.platform);

    const char* question = kQuestion;
    if (options.hidden_1) {
        question = kQuestionHidden1;
        hidden_mode_1 = true;
    }
    if (options.hidden_2) {
        question = kQuestionHidden2;  // wins over the first text when both are given
        hidden_mode_2 = true;
    }
    no_vsync = options.no_vsync;
    windowed = !ask_full_screen(options, question);
    if (options.log) {
        log_open("output.log");
        windowed = true;  // the log window must stay visible
    }

    log_message(0, "Tarvok - a real-time show, first shown in 1997");
    log_message(0, "%s", hidden_mode_1 ? "Hello Boss!!" : "");
    log_message(0, "Tarvok v%d.%d - Compiled at %s", TARVOK_VERSION_MAJOR, TARVOK_VERSION_MINOR, __DATE__);
    log_message(0, "   Demo Version: %d.%d", 1, 0);
    log_message(0, "   Linux port by the Tarvok Linux port team");
    if (!question_failure.empty()) {
        log_message(0, "Can't show the start-up question (%.80s): running in a window", question_failure.c_str());
        log_message(0, "   --window or --fullscreen answers it without asking");
    }
    log_message(0, "   Checking tarvok.dat");

    switch (archive_open("tarvok.dat")) {
    case ARCHIVE_CANNOT_OPEN:
        fatal_error("Tarvok.dat not found");
    case ARCHIVE_BAD_SIGNATURE:
        fatal_error("Tarvok.dat is corrupt");
    case ARCHIVE_NO_MEMORY:
        fatal_error("Not enough memory");
    default:
        break;  // open now, or already open
    }
    log_message(0, "tarvok.dat checked");

    music_song = start_music_module(kModuleNames[0], MUSIC_MODE_LOOPING);
    preload_second_module();
    log_message(0, "%s loaded", kModuleNames[0]);
    log_message(0, "    Loading. Please wait...");

    log_message(0, "Normal mode");
    uint16_t* back_picture = load_full_screen_picture("back.tga");
    log_message(0, "read_tga_picture('back.tga')");
    uint16_t* title_picture = load_full_screen_picture("title.tga");
    log_message(0, "read_tga_picture('title.tga')");

    log_message(0, "%s", "");
    log_message(0, "init_bump3d()");
    init_bump3d();

    // A 60-degree field of view. The factors 640 and 960 are fixed, not the screen size.
    double t = std::tan(double(0.5235988f));
    screen_params.projection_scale_x = float(screen_params.screen_width / (2.0 * t));
    screen_params.projection_scale_y = float((screen_params.screen_height * 640) / (960.0 * t));

    frame_buffer = lib_set_mode(kFrameWidth, kFrameHeight, 16);

    if (hidden_mode_2) {
        start_tick = tick_ms();
        capture_session_part("secret");  // its name in hash lists and contact sheets
        secret_part();
    }

    FMUSIC_PlaySong(music_song);
    start_tick = tick_ms();

    // A later part of the first module starts the music at its own order.
    const PartEntry& first = part_entry(options.first_part);
    if (first.module == 0 && first.first_order != 0)
        FMUSIC_SetOrder(music_song, first.first_order);
    run_sequence(options.first_part, title_picture, back_picture);
}

void start_sound_system()
{
    if (!FSOUND_Init(44100, 32, 0))
        music_error_exit(FSOUND_GetError());
}

FMUSIC_MODULE* start_music_module(const char* name, unsigned int mode)
{
    start_sound_system();
    FMUSIC_MODULE* module = load_music_module(name, mode);
    if (!module)
        music_error_exit(FSOUND_GetError());
    return module;
}
