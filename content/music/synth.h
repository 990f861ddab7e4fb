// A small offline synthesizer: oscillators, noise, filters, envelopes and
// effects that render the modules' instruments into sample data.
#pragma once

#include <cstdint>
#include <vector>

#include "formats/xm.h"
#include "random.h"

using Wave = std::vector<float>;

// Sample rates that are powers of two times the XM base rate (8363 Hz) keep
// unpitched samples exactly in tune at C-4.
inline constexpr double RATE_LOW = 16726.0;
inline constexpr double RATE_HIGH = 33452.0;

enum class Osc { Sine, Saw, Square, Triangle, Pulse25 };

// One band-limited oscillator voice: `cycles` whole periods over `length`
// samples, so the result loops seamlessly. Phase in 0..1.
Wave osc_cycles(Osc type, int length, double cycles, double phase = 0.0);
// A free-running oscillator with a frequency that changes per sample (Hz).
Wave osc_sweep(Osc type, double rate, const std::vector<double>& hz);
// Several detuned voices of `type`, each a whole number of cycles over the
// loop: base cycles plus each offset. Voices are spread in phase by `seed`.
Wave detuned_stack(Osc type, int length, int base_cycles, const std::vector<int>& offsets, uint64_t seed);
// White noise in -1..1.
Wave white_noise(int length, uint64_t seed);

// Time-varying state-variable filter; cutoff in Hz per sample (or constant).
enum class Filter { Low, High, Band };
Wave filter(const Wave& in, double rate, Filter type, const std::vector<double>& cutoff, double resonance);
Wave filter(const Wave& in, double rate, Filter type, double cutoff, double resonance);
// Filters a loop as if it had been playing for a while, so that the result
// is still seamless (static filters only).
Wave filter_loop(const Wave& in, double rate, Filter type, double cutoff, double resonance);

// Envelope curves, one value per sample.
std::vector<double> exp_curve(int length, double from, double to, double time_constant_samples);
std::vector<double> linear_curve(int length, double from, double to);
// Attack-decay amplitude envelope: linear attack, exponential decay.
std::vector<double> ad_envelope(int length, int attack, double decay_samples);

Wave& multiply(Wave& w, const std::vector<double>& gain);
Wave& scale(Wave& w, double gain);
Wave& add(Wave& w, const Wave& other, double gain = 1.0, int offset = 0);
Wave& soft_clip(Wave& w, double drive);
// Short fades at the ends so a one-shot starts and stops without a click.
Wave& fade_ends(Wave& w, int fade_in, int fade_out);
Wave& normalize(Wave& w, double peak = 0.95);

// A seamless loop from a longer wave: the last `fade` samples before the end
// are crossfaded with the samples before loop_start. Returns the wave cut at
// loop_end; the loop is loop_start..loop_end.
Wave crossfade_loop(const Wave& w, int loop_start, int loop_end, int fade);
// Chorus: the wave mixed with two slowly modulated delayed copies.
Wave chorus(const Wave& in, double rate, double depth_ms, double mix, double lfo_hz);
// A small Schroeder reverb; the result is longer by `tail` samples.
Wave reverb(const Wave& in, double rate, double room, double damping, double wet, int tail);

// The sample as XM data: 16-bit, normalised to `level`/64 of full scale (the
// instrument's loudness in the kit). `pitch_hz` is the pitch the wave holds at
// `rate` (0 for unpitched: C-4 then plays it at its own rate).
XmSample make_sample(const char* name, Wave w, double rate, double pitch_hz, int level);
// The same with a forward loop over loop_start..end of the wave.
XmSample make_looped_sample(const char* name, Wave w, double rate, double pitch_hz, int level, int loop_start);

// Relative note and finetune that make a wave of pitch `pitch_hz` at `rate`
// play in tune (C-4 = 261.63 Hz), or at its own rate when pitch_hz is 0.
void tune_sample(XmSample& s, double rate, double pitch_hz);

// Volume envelope with linear attack, decay to a sustain level (held while
// the key is down) and release, in ticks; sustain 0..64.
XmEnvelope adsr_envelope(int attack, int decay, int sustain, int release);
