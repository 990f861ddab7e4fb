// The tracker-music interface the driver talks to: modules loaded from
// memory, played on the audio device, asked for their pattern and row.
#pragma once

struct FMUSIC_MODULE;  // opaque

inline constexpr unsigned int MUSIC_MODE_LOOPING = 0x8000;     // load from memory
inline constexpr unsigned int MUSIC_MODE_NO_LOOPING = 0x8001;  // from memory, no looping

// Starts the sound output (the audio device; headless: none). Non-zero on
// success; 0 with error 3 when there is no sound device, 1 if already started.
int FSOUND_Init(int mix_rate, int max_channels, unsigned int flags);
// The code of the last failure (0 after a call that succeeded).
int FSOUND_GetError();
// Stops the output; modules stay loaded and FSOUND_Init may be called again.
void FSOUND_Close();
// Loads length bytes at data + offset (mode must have MUSIC_MODE_LOOPING's
// bit; the no-looping bit plays the song once). The player keeps its own
// copy of data. Null on failure (error 10 not a module, 11 a broken one).
FMUSIC_MODULE* FMUSIC_LoadSongEx(const void* data, int offset, int length, unsigned int mode,
                                 const int* sample_list, int sample_list_count);
// Starts playing at once from where the module is (its start when just loaded).
int FMUSIC_PlaySong(FMUSIC_MODULE* module);
// Stops playing; the position stays. 1 on success, 0 for a null module.
int FMUSIC_StopSong(FMUSIC_MODULE* module);
// Stops and releases the module. 1 on success, 0 for a null module.
int FMUSIC_FreeSong(FMUSIC_MODULE* module);
// Jumps to row 0 of an order position.
int FMUSIC_SetOrder(FMUSIC_MODULE* module, int order);
// Pattern number (of the module, not the order position) and row of the audible music.
int FMUSIC_GetPattern(FMUSIC_MODULE* module);
int FMUSIC_GetRow(FMUSIC_MODULE* module);

// The text for an error code of FSOUND_GetError.
const char* music_error_text(int code);
