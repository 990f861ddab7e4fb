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

// As lzari_decode_memory, but null when the stream's size field is not
// expected_size, when that size is more than size bytes can code (refused
// before anything is allocated), or when the decoder needs a byte beyond size.
// The archive tool checks entries through this.
uint8_t* lzari_decode_memory_checked(const uint8_t* stream, size_t size, uint32_t expected_size,
                                     size_t* consumed = nullptr);

// The most bytes a stream of packed_bytes bytes (size field included) can
// decode to when the decoder stops at its end. After renormalising, the
// coder's interval is wider than 2^15 and at most 2^17; a code of
// probability p leaves at most p + 2^-15 of it, and each bit read doubles it.
// The cheapest code is a literal whose symbol holds all but 313 of at most
// 0x7FFF counts: at least 0.0138 bits a byte, fewer than 73 bytes a bit
// (a match of 60 bytes costs a position of more than 9 bits).
constexpr uint64_t lzari_max_decoded_size(uint64_t packed_bytes)
{
    return packed_bytes <= 4 ? 0 : 73 * (8 * (packed_bytes - 4) + 2);
}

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

// The coder's interval [low, high) widened again after a code narrowed it:
// its new bounds and how many doublings that took (the decoder's value takes
// as many bits). low < high <= kLzariQ4 on entry.
struct LzariInterval {
    uint32_t low, high;
    int doublings;
};
LzariInterval lzari_renormalise(uint32_t low, uint32_t high);
// The step-by-step form of lzari_renormalise, kept beside it to check it.
LzariInterval lzari_renormalise_plain(uint32_t low, uint32_t high);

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
