// Decoder for the archive's LZARI streams (LZSS over a 4096-byte ring with an
// adaptive arithmetic coder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

// Decodes one stream starting at the current position of f. Returns a new heap
// buffer (free with std::free) holding *out_size bytes, or null when the size
// field is missing or 0 or memory runs out. If past_end is given it receives
// how many bytes the bit reader asked for beyond the end of the file (those
// read as all ones).
uint8_t* lzari_decode(std::FILE* f, uint32_t* out_size, uint32_t* past_end = nullptr);

// As lzari_decode, but also null when the stream's size field is not
// expected_size or when the decoder needs a byte beyond the end of the file
// (a stream cut short). Used by the archive, where both mean a broken entry.
uint8_t* lzari_decode_checked(std::FILE* f, uint32_t expected_size);

// Decodes one stream held in memory (size bytes at stream). Bytes beyond size
// read as all ones, as past the end of a file. consumed receives how many
// bytes of the stream the bit reader took (at most size).
uint8_t* lzari_decode_memory(const uint8_t* stream, size_t size, uint32_t* out_size,
                             uint32_t* past_end = nullptr, size_t* consumed = nullptr);

// The fixed parameters of the scheme, shared with the encoder.
inline constexpr int kLzariRingSize = 4096;     // N: positions are taken modulo this
inline constexpr int kLzariLongestMatch = 60;   // F
inline constexpr int kLzariThreshold = 2;       // matches are coded only when longer
inline constexpr int kLzariCharCodes = 256 - kLzariThreshold + kLzariLongestMatch;  // 314
inline constexpr int kLzariFirstBlanks = kLzariRingSize - kLzariLongestMatch;     // 4036
inline constexpr uint32_t kLzariQ1 = 0x8000;
inline constexpr uint32_t kLzariQ2 = 0x10000;
inline constexpr uint32_t kLzariQ3 = 0x18000;
inline constexpr uint32_t kLzariQ4 = 0x20000;
inline constexpr uint32_t kLzariMaxCum = kLzariQ1 - 1;
inline constexpr int kLzariValueBits = 17;      // M + 2 bits of the coded value

// The adaptive character model: symbols 1..314 sorted by falling frequency,
// symbol_cum[s] the total frequency of the symbols above s.
struct LzariCharModel {
    uint32_t symbol_freq[kLzariCharCodes + 1];
    uint32_t symbol_cum[kLzariCharCodes + 1];
    uint16_t symbol_char[kLzariCharCodes + 1];
    uint16_t char_symbol[kLzariCharCodes];
};

void lzari_start_model(LzariCharModel& model);
// Counts one more use of symbol sym (1..314), halving the counts first when
// the total has reached kLzariMaxCum.
void lzari_update_model(LzariCharModel& model, int sym);
// The fixed position model: kLzariRingSize + 1 cumulative counts, [0] the total.
const uint32_t* lzari_position_cum();
