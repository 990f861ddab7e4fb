// The tracker-music interface the driver talks to: modules loaded from
// memory, played on the audio device, asked for their pattern and row.
#pragma once

struct FMUSIC_MODULE;  // opaque

inline constexpr unsigned int MUSIC_MODE_LOOPING = 0x8000;     // load from memory
inline constexpr unsigned int MUSIC_MODE_NO_LOOPING = 0x8001;  // from memory, no looping

// Non-zero on success.
int FSOUND_Init(int mix_rate, int max_channels, unsigned int flags);
int FSOUND_GetError();
void FSOUND_Close();
// The player keeps its own copy of data. Null on failure.
FMUSIC_MODULE* FMUSIC_LoadSongEx(const void* data, int offset, int length, unsigned int mode,
                                 const int* sample_list, int sample_list_count);
int FMUSIC_PlaySong(FMUSIC_MODULE* module);
int FMUSIC_StopSong(FMUSIC_MODULE* module);
int FMUSIC_FreeSong(FMUSIC_MODULE* module);
int FMUSIC_SetOrder(FMUSIC_MODULE* module, int order);
// Pattern number (of the module, not the order position) and row of the audible music.
int FMUSIC_GetPattern(FMUSIC_MODULE* module);
int FMUSIC_GetRow(FMUSIC_MODULE* module);

// The text for an error code of FSOUND_GetError.
const char* music_error_text(int code);
