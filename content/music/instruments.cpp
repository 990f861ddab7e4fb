// The kit: every instrument rendered from the synthesizer.
#include "music/instruments.h"

#include <cmath>

#include "music/synth.h"

namespace {

constexpr double PI = 3.14159265358979323846;
constexpr double RATE_MID = 22050.0;
constexpr double RATE_BOOM = 8363.0;

// Truncates to whole samples: 0.006 s at RATE_MID is 132.3, so the result is 132.
int samples(double seconds, double rate) { return int(seconds * rate); }

// Wraps one finished sample as an instrument. Looped sounds pass through here too, since the loop
// belongs to the sample; they get their sustain from with_envelope afterwards.
XmInstrument one_shot(const char* name, XmSample s)
{
    XmInstrument in = xm_single_sample_instrument(name, std::move(s));
    return in;
}

// Replaces only the volume envelope and the fadeout, so vibrato fields set beforehand survive. The
// fadeout is narrowed to 16 bits and must lie in 0 to 65535; it takes effect after a key-off.
XmInstrument with_envelope(XmInstrument in, XmEnvelope e, int fadeout)
{
    in.volume_envelope = std::move(e);
    in.fadeout = uint16_t(fadeout);
    return in;
}

// Metallic partials of a cymbal: six square waves at inharmonic ratios.
Wave metal(int n, double rate, double base)
{
    static const double ratios[6] = {1.0, 1.483, 1.932, 2.546, 2.630, 3.897};
    Wave w(static_cast<size_t>(n), 0.0f);
    for (double r : ratios) {
        std::vector<double> hz(static_cast<size_t>(n), base * r);
        // A sixth each keeps the sum of six full-scale squares within -1 to 1.
        add(w, osc_sweep(Osc::Square, rate, hz), 1.0 / 6.0);
    }
    return w;
}

// A falling sine with a noise click on top. The pitch starts at 46 + 120 + 400 = 566 Hz; the 400
// Hz part dies with a 4 ms constant and makes the attack, the 120 Hz part takes 35 ms, and what
// remains settles at 46 Hz.
XmInstrument make_kick()
{
    const double rate = RATE_MID;
    const int n = samples(0.42, rate);
    std::vector<double> hz(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        hz[size_t(i)] = 46.0 + 120.0 * std::exp(-t / 0.035) + 400.0 * std::exp(-t / 0.004);
    }
    Wave w = osc_sweep(Osc::Sine, rate, hz);
    std::vector<double> amp(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        // The 1.5 ms ramp avoids a step at the start. The decays weigh 0.75 and 0.25, so the curve
        // cannot pass 1 on its way into the clipper.
        amp[size_t(i)] = std::min(1.0, t / 0.0015) * (0.75 * std::exp(-t / 0.22) + 0.25 * std::exp(-t / 0.05));
    }
    multiply(w, amp);
    soft_clip(w, 1.8);
    // The click joins after soft_clip, so the drive does not flatten it or let it push the body
    // down.
    Wave click = filter(white_noise(samples(0.006, rate), 11), rate, Filter::High, 2500.0, 0.1);
    multiply(click, linear_curve(int(click.size()), 1.0, 0.0));
    add(w, click, 0.35);
    fade_ends(w, 8, 400);
    return one_shot("kick", make_sample("kick", w, rate, 0.0, 64));
}

// Tone and noise are shaped apart because they die at different speeds: 45 ms for the tone, 85 ms
// for the noise, which leaves the rattle ringing after the drum. The sine drops from 235 to 175
// Hz.
XmInstrument make_snare()
{
    const double rate = RATE_MID;
    const int n = samples(0.32, rate);
    std::vector<double> hz(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        hz[size_t(i)] = 175.0 + 60.0 * std::exp(-i / rate / 0.02);
    Wave tone = osc_sweep(Osc::Sine, rate, hz);
    add(tone, osc_sweep(Osc::Triangle, rate, std::vector<double>(size_t(n), 330.0)), 0.4);
    multiply(tone, ad_envelope(n, 20, 0.045 * rate));
    Wave noise = filter(white_noise(n, 21), rate, Filter::High, 1200.0, 0.1);
    noise = filter(noise, rate, Filter::Low, 9000.0, 0.0);
    multiply(noise, ad_envelope(n, 10, 0.085 * rate));
    Wave w = tone;
    add(w, noise, 0.9);
    // Clipping the sum rather than each part glues the two together and tames their combined peak.
    soft_clip(w, 1.4);
    fade_ends(w, 4, 300);
    return one_shot("snare", make_sample("snare", w, rate, 0.0, 64));
}

// One stretch of band-passed noise, opened by three quick bursts and a longer tail, then put in a
// small room by the reverb.
XmInstrument make_clap()
{
    const double rate = RATE_MID;
    const int n = samples(0.45, rate);
    Wave noise = filter(white_noise(n, 31), rate, Filter::Band, 1300.0, 0.35);
    std::vector<double> amp(static_cast<size_t>(n), 0.0);
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        double a = 0.0;
        for (int b = 0; b < 3; ++b) {
            // Bursts start at 0, 11 and 22 ms. At 11 ms the first has fallen to exp(-2.75), about
            // 0.06, when the second jumps to 1, so the hits are heard apart. Taking the maximum
            // instead of the sum keeps the curve at or below 1.
            const double tb = t - b * 0.011;
            if (tb >= 0.0)
                a = std::max(a, std::exp(-tb / 0.004));
        }
        // The tail starts one more 11 ms step after the third burst and decays thirty times
        // slower.
        const double tt = t - 0.033;
        if (tt >= 0.0)
            a = std::max(a, std::exp(-tt / 0.12));
        amp[size_t(i)] = a;
    }
    multiply(noise, amp);
    Wave w = reverb(noise, rate, 0.55, 0.4, 0.5, 0);
    fade_ends(w, 4, 600);
    return one_shot("clap", make_sample("clap", w, rate, 0.0, 64));
}

// Both hats share one recipe; the open one has a longer buffer and four times the decay, 0.12 s
// against 0.03 s.
XmInstrument make_hat(bool open)
{
    const double rate = RATE_HIGH;
    const int n = samples(open ? 0.38 : 0.08, rate);
    Wave w = white_noise(n, open ? 42 : 41);
    add(w, metal(n, rate, 410.0), 0.6);
    // The highest base partial is 410 * 3.897, about 1598 Hz, so a 7000 Hz high-pass leaves mainly
    // the squares' upper harmonics and the bright part of the noise.
    w = filter(w, rate, Filter::High, 7000.0, 0.2);
    multiply(w, ad_envelope(n, 6, (open ? 0.12 : 0.03) * rate));
    fade_ends(w, 4, open ? 800 : 200);
    return one_shot(open ? "open hat" : "hat", make_sample(open ? "open hat" : "hat", w, rate, 0.0, open ? 60 : 64));
}

// Noise leads here and the metal sits under it at half level. The long fade at the end, 3000
// samples or about 136 ms, hides the cut in a sound that is still ringing.
XmInstrument make_crash()
{
    const double rate = RATE_MID;
    const int n = samples(1.35, rate);
    Wave w = white_noise(n, 51);
    add(w, metal(n, rate, 340.0), 0.5);
    w = filter(w, rate, Filter::High, 3200.0, 0.1);
    multiply(w, ad_envelope(n, 30, 0.42 * rate));
    fade_ends(w, 4, 3000);
    return one_shot("crash", make_sample("crash", w, rate, 0.0, 56));
}

// The balance of the crash turned round: metal at full level with a little noise, which gives a
// clearer ping.
XmInstrument make_ride()
{
    const double rate = RATE_HIGH;
    const int n = samples(0.5, rate);
    Wave w = metal(n, rate, 520.0);
    add(w, white_noise(n, 55), 0.25);
    w = filter(w, rate, Filter::High, 5000.0, 0.3);
    multiply(w, ad_envelope(n, 10, 0.16 * rate));
    fade_ends(w, 4, 1500);
    return one_shot("ride", make_sample("ride", w, rate, 0.0, 52));
}

// The sine glides from 180 to 110 Hz with a 60 ms constant, slower than the kick's drop, so the
// fall is heard as pitch.
XmInstrument make_tom()
{
    const double rate = RATE_MID;
    const int n = samples(0.5, rate);
    std::vector<double> hz(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        hz[size_t(i)] = 110.0 + 70.0 * std::exp(-i / rate / 0.06);
    Wave w = osc_sweep(Osc::Sine, rate, hz);
    add(w, filter(white_noise(n, 61), rate, Filter::Low, 2000.0, 0.0), 0.15);
    multiply(w, ad_envelope(n, 15, 0.16 * rate));
    soft_clip(w, 1.3);
    fade_ends(w, 4, 800);
    return one_shot("tom", make_sample("tom", w, rate, 0.0, 60));
}

// Falls from 88 to 38 Hz over a low rumble. With so little high content the low rate is enough,
// and 1.6 s takes 13380 samples instead of the 35280 needed at RATE_MID.
XmInstrument make_boom()
{
    const double rate = RATE_BOOM;
    const int n = samples(1.6, rate);
    std::vector<double> hz(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        hz[size_t(i)] = 38.0 + 50.0 * std::exp(-i / rate / 0.12);
    Wave w = osc_sweep(Osc::Sine, rate, hz);
    Wave rumble = filter(white_noise(n, 71), rate, Filter::Low, 300.0, 0.2);
    add(w, rumble, 0.5);
    multiply(w, ad_envelope(n, 30, 0.45 * rate));
    soft_clip(w, 1.5);
    fade_ends(w, 8, 2000);
    return one_shot("boom", make_sample("boom", w, rate, 0.0, 64));
}

// Saw bass: a fast filter sweep down to a darker sustain loop of whole periods.
XmInstrument make_bass()
{
    const double rate = RATE_LOW;
    const int period = 128;  // 130.7 Hz, near C-3
    // 80 periods are 10240 samples, and the saw makes exactly one cycle in each period.
    const int n = period * 80;
    Wave w = osc_cycles(Osc::Saw, n, 80.0);
    add(w, osc_cycles(Osc::Square, n, 40.0), 0.35);  // an octave below, for weight
    // The sweep has a 70 ms constant and the loop starts after 60 periods, about 0.46 s, so the
    // cutoff has practically settled at 420 Hz before the loop begins. A slower sweep would jump
    // back at every repeat.
    std::vector<double> cutoff = exp_curve(n, 3200.0, 420.0, 0.07 * rate);
    w = filter(w, rate, Filter::Low, cutoff, 0.55);
    soft_clip(w, 1.6);
    // The loop spans periods 60 to 78. Eighteen is even, so the square, whose cycle takes two
    // periods, also fits a whole nine times; an odd span would break its phase at the seam.
    w = crossfade_loop(w, period * 60, period * 78, period * 4);
    // No fade at the end, because the end is the loop's seam and a fade would be heard as a dip on
    // every pass.
    fade_ends(w, 6, 0);
    XmInstrument in = one_shot("bass", make_looped_sample("bass", w, rate, rate / period, 60, period * 60));
    return with_envelope(std::move(in), adsr_envelope(0, 14, 44, 4), 2000);
}

// Eight cycles of the sine and sixteen of its octave fill the buffer exactly, so all of it can
// loop from sample 0. The faint octave helps the note carry on small speakers.
XmInstrument make_sub()
{
    const double rate = RATE_LOW;
    const int period = 128;
    Wave w = osc_cycles(Osc::Sine, period * 8, 8.0);
    add(w, osc_cycles(Osc::Sine, period * 8, 16.0), 0.12);
    XmInstrument in = one_shot("sub", make_looped_sample("sub", w, rate, rate / period, 34, 0));
    return with_envelope(std::move(in), adsr_envelope(1, 8, 56, 6), 1500);
}

XmInstrument make_reese()
{
    const double rate = RATE_LOW;
    const int n = int(rate);  // one second: every voice a whole number of cycles
    Wave w = detuned_stack(Osc::Saw, n, 65, {0, 1}, 81);  // C-2 with a 1 Hz beat
    // The whole buffer is the loop, so its ends must join: it goes through filter_loop and gets no
    // fade_ends.
    w = filter_loop(w, rate, Filter::Low, 800.0, 0.25);
    soft_clip(w, 1.5);
    // The pair of voices at 65 and 66 Hz is heard at their mean.
    XmInstrument in = one_shot("reese", make_looped_sample("reese", w, rate, 65.5, 56, 0));
    return with_envelope(std::move(in), adsr_envelope(1, 10, 50, 6), 1200);
}

// In a one-second buffer a voice's cycle count is its frequency. The saws run from 258 to 266 Hz
// around 262, and since each is a whole number they all line up again at the seam. Fractional
// detuning would click there.
XmInstrument make_pad()
{
    const double rate = RATE_LOW;
    const int n = int(rate);
    Wave w = detuned_stack(Osc::Saw, n, 262, {-4, -2, -1, 0, 1, 2, 4}, 91);
    // A pair at 130 and 132 Hz adds body an octave below.
    add(w, detuned_stack(Osc::Saw, n, 131, {-1, 1}, 92), 0.4);
    w = filter_loop(w, rate, Filter::Low, 2100.0, 0.15);
    XmInstrument in = one_shot("pad", make_looped_sample("pad", w, rate, 262.0, 52, 0));
    in.vibrato_type = 0;
    return with_envelope(std::move(in), adsr_envelope(14, 20, 52, 40), 600);
}

// No voice sits on 262 itself, but the offsets are symmetrical, so that is still the pitch given
// to the sample. The sine at 131 Hz supports it from an octave below, and the envelope opens more
// slowly than the pad's.
XmInstrument make_warmpad()
{
    const double rate = RATE_LOW;
    const int n = int(rate);
    Wave w = detuned_stack(Osc::Triangle, n, 262, {-3, -1, 1, 3}, 101);
    add(w, detuned_stack(Osc::Saw, n, 262, {-2, 2}, 102), 0.5);
    add(w, osc_cycles(Osc::Sine, n, 131.0), 0.5);
    w = filter_loop(w, rate, Filter::Low, 1300.0, 0.1);
    XmInstrument in = one_shot("warm pad", make_looped_sample("warm pad", w, rate, 262.0, 58, 0));
    return with_envelope(std::move(in), adsr_envelope(30, 30, 54, 60), 400);
}

// Three band-passes each take the same untouched saw stack and are summed. Running them one after
// another would cancel nearly everything, as each would remove the others' bands.
XmInstrument make_vox()
{
    const double rate = RATE_LOW;
    const int n = int(rate);
    Wave src = detuned_stack(Osc::Saw, n, 262, {-2, 0, 2}, 111);
    Wave w(static_cast<size_t>(n), 0.0f);
    static const double formants[3][2] = {{750.0, 1.0}, {1180.0, 0.6}, {2500.0, 0.25}};
    for (const auto& f : formants)
        add(w, filter_loop(src, rate, Filter::Band, f[0], 0.85), f[1]);
    XmInstrument in = one_shot("vox", make_looped_sample("vox", w, rate, 262.0, 58, 0));
    return with_envelope(std::move(in), adsr_envelope(24, 30, 52, 50), 500);
}

// The buffer lasts half a second, so cycle counts are half the frequency: 262 cycles sound at 524
// Hz, and the offsets of -4 to 4 cycles spread the voices from 516 to 532 Hz. The length and the
// pitch of 524 must change together.
XmInstrument make_lead()
{
    const double rate = RATE_HIGH;
    const int n = int(rate / 2.0);  // half a second: voices in whole cycles
    Wave w = detuned_stack(Osc::Saw, n, 262, {-4, -2, -1, 0, 1, 2, 4}, 121);
    w = filter_loop(w, rate, Filter::Low, 6500.0, 0.1);
    XmInstrument in = one_shot("lead", make_looped_sample("lead", w, rate, 524.0, 64, 0));
    in.vibrato_type = 0;
    // The sweep lets the vibrato grow in, so short notes stay steady.
    in.vibrato_sweep = 40;
    in.vibrato_depth = 3;
    in.vibrato_rate = 6;
    return with_envelope(std::move(in), adsr_envelope(1, 16, 46, 12), 800);
}

// Sixteen periods of 64 samples, with a quiet saw of 32 cycles adding the octave above. Both
// counts are whole, so the buffer loops from 0.
XmInstrument make_square()
{
    const double rate = RATE_HIGH;
    const int period = 64;
    Wave w = osc_cycles(Osc::Square, period * 16, 16.0);
    add(w, osc_cycles(Osc::Saw, period * 16, 32.0), 0.2);
    w = filter_loop(w, rate, Filter::Low, 4500.0, 0.2);
    XmInstrument in = one_shot("square", make_looped_sample("square", w, rate, rate / period, 40, 0));
    in.vibrato_type = 0;
    in.vibrato_sweep = 30;
    in.vibrato_depth = 5;
    in.vibrato_rate = 9;
    return with_envelope(std::move(in), adsr_envelope(1, 20, 44, 10), 900);
}

// Just 128 samples, four periods of 32, left unfiltered to keep the edges hard.
XmInstrument make_chip()
{
    const double rate = RATE_LOW;
    const int period = 32;
    Wave w = osc_cycles(Osc::Pulse25, period * 4, 4.0);
    XmInstrument in = one_shot("chip", make_looped_sample("chip", w, rate, rate / period, 44, 0));
    return with_envelope(std::move(in), adsr_envelope(0, 12, 30, 4), 1500);
}

// Not looped, so pitches need not fit the buffer: the square is tuned 0.3 percent sharp, which
// beats about 1.6 times a second against the saw. The falling cutoff makes the pluck.
XmInstrument make_pluck()
{
    const double rate = RATE_MID;
    const int n = samples(0.7, rate);
    const double hz = 523.251;
    Wave w = osc_sweep(Osc::Saw, rate, std::vector<double>(size_t(n), hz));
    add(w, osc_sweep(Osc::Square, rate, std::vector<double>(size_t(n), hz * 1.003)), 0.5);
    w = filter(w, rate, Filter::Low, exp_curve(n, 6000.0, 500.0, 0.07 * rate), 0.4);
    multiply(w, ad_envelope(n, 10, 0.2 * rate));
    fade_ends(w, 4, 1000);
    XmInstrument in = one_shot("pluck", make_sample("pluck", w, rate, hz, 56));
    return with_envelope(std::move(in), adsr_envelope(0, 60, 40, 8), 1000);
}

// Two-operator FM with a decaying modulation index.
Wave fm_tone(double rate, int n, double hz, double ratio, double index, double index_decay, double amp_decay)
{
    Wave w(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        const double t = i / rate;
        // The modulator is added to the carrier's phase in radians. As the index decays the tone
        // loses overtones and nears a plain sine. Both decay constants are in seconds, unlike the
        // sample counts given to ad_envelope.
        const double mod = index * std::exp(-t / index_decay) * std::sin(2.0 * PI * hz * ratio * t);
        w[size_t(i)] = float(std::sin(2.0 * PI * hz * t + mod) * std::exp(-t / amp_decay) * std::min(1.0, t / 0.002));
    }
    return w;
}

// The ratio 3.5 is not whole, so the partials fall off the harmonic series and sound like struck
// metal. A softer layer an octave up dies sooner and brightens the strike.
XmInstrument make_bell()
{
    const double rate = RATE_LOW;
    const int n = samples(1.3, rate);
    const double hz = 523.251;
    Wave w = fm_tone(rate, n, hz, 3.5, 2.2, 0.4, 0.45);
    add(w, fm_tone(rate, n, hz * 2.0, 1.0, 0.5, 0.2, 0.25), 0.25);
    fade_ends(w, 4, 2000);
    XmInstrument in = one_shot("bell", make_sample("bell", w, rate, hz, 56));
    return with_envelope(std::move(in), adsr_envelope(0, 80, 50, 30), 300);
}

// Ratio 1 keeps the partials harmonic. The second layer's modulator runs at 14 times the pitch,
// about 3663 Hz, and is gone in a fraction of the body's time.
XmInstrument make_epiano()
{
    const double rate = RATE_LOW;
    const int n = samples(1.3, rate);
    const double hz = 261.626;
    Wave w = fm_tone(rate, n, hz, 1.0, 1.6, 0.35, 0.6);
    add(w, fm_tone(rate, n, hz, 14.0, 0.8, 0.02, 0.04), 0.15);  // the tine's knock
    w = chorus(w, rate, 3.0, 0.6, 0.8);
    fade_ends(w, 4, 2000);
    XmInstrument in = one_shot("e-piano", make_sample("e-piano", w, rate, hz, 60));
    return with_envelope(std::move(in), adsr_envelope(0, 80, 48, 20), 400);
}

// The first 0.1 s leads into the loop, which covers the remaining 0.5 s.
XmInstrument make_noise()
{
    const double rate = RATE_LOW;
    const int n = samples(0.6, rate);
    Wave w = filter(white_noise(n, 131), rate, Filter::Band, 1200.0, 0.5);
    add(w, filter(white_noise(n, 132), rate, Filter::High, 3000.0, 0.0), 0.3);
    const int start = samples(0.1, rate);
    // Noise has no period to match, so the seam is hidden by a crossfade as long as the whole
    // lead-in.
    w = crossfade_loop(w, start, n, start);
    XmInstrument in = one_shot("noise", make_looped_sample("noise", w, rate, 0.0, 48, start));
    return with_envelope(std::move(in), adsr_envelope(20, 10, 60, 30), 300);
}

// The minor chord, with its octave, is baked into one sample tuned to its root: the note played
// moves the whole chord, and it stays minor.
XmInstrument make_stab()
{
    const double rate = RATE_MID;
    const int n = samples(0.45, rate);
    const double root = 261.626;
    static const double intervals[4] = {0.0, 3.0, 7.0, 12.0};
    Wave w(static_cast<size_t>(n), 0.0f);
    for (double iv : intervals) {
        const double hz = root * std::pow(2.0, iv / 12.0);
        // Each tone is two saws 0.3 percent below and above pitch, which leaves their mean on the
        // note.
        add(w, osc_sweep(Osc::Saw, rate, std::vector<double>(size_t(n), hz * 0.997)), 0.3);
        add(w, osc_sweep(Osc::Saw, rate, std::vector<double>(size_t(n), hz * 1.003)), 0.3);
    }
    w = filter(w, rate, Filter::Low, exp_curve(n, 7000.0, 600.0, 0.08 * rate), 0.3);
    // The envelope comes before the reverb, so the chord stops short while the room rings on.
    multiply(w, ad_envelope(n, 10, 0.12 * rate));
    w = reverb(w, rate, 0.6, 0.5, 0.6, samples(0.35, rate));
    fade_ends(w, 4, 1500);
    XmInstrument in = one_shot("stab", make_sample("stab", w, rate, root, 58));
    return with_envelope(std::move(in), adsr_envelope(0, 80, 50, 10), 800);
}

}  // namespace

// Builds one entry for each number from 1 up, so instrument i ends at index i - 1. Pattern cells
// refer to these numbers, so the order and the count must hold whatever is left out.
std::vector<XmInstrument> make_kit(const std::vector<bool>& used)
{
    std::vector<XmInstrument> kit;
    kit.reserve(INSTRUMENT_COUNT);
    for (int i = 1; i <= INSTRUMENT_COUNT; ++i) {
        // A `used` list that is too short counts as false for the rest. The placeholder keeps its
        // slot, without which later instruments would move down a number.
        if (i >= int(used.size()) || !used[size_t(i)]) {
            XmInstrument empty;
            empty.name = "unused";
            kit.push_back(std::move(empty));
            continue;
        }
        // Each Ins value needs a case here: a number without one would push nothing and shift
        // those after it.
        switch (Ins(i)) {
        case KICK: kit.push_back(make_kick()); break;
        case SNARE: kit.push_back(make_snare()); break;
        case CLAP: kit.push_back(make_clap()); break;
        case HAT: kit.push_back(make_hat(false)); break;
        case OPENHAT: kit.push_back(make_hat(true)); break;
        case CRASH: kit.push_back(make_crash()); break;
        case TOM: kit.push_back(make_tom()); break;
        case BASS: kit.push_back(make_bass()); break;
        case SUB: kit.push_back(make_sub()); break;
        case PAD: kit.push_back(make_pad()); break;
        case WARMPAD: kit.push_back(make_warmpad()); break;
        case VOX: kit.push_back(make_vox()); break;
        case LEAD: kit.push_back(make_lead()); break;
        case SQUARE: kit.push_back(make_square()); break;
        case PLUCK: kit.push_back(make_pluck()); break;
        case CHIP: kit.push_back(make_chip()); break;
        case BELL: kit.push_back(make_bell()); break;
        case NOISE: kit.push_back(make_noise()); break;
        case STAB: kit.push_back(make_stab()); break;
        case BOOM: kit.push_back(make_boom()); break;
        case REESE: kit.push_back(make_reese()); break;
        case EPIANO: kit.push_back(make_epiano()); break;
        case RIDE: kit.push_back(make_ride()); break;
        }
    }
    return kit;
}

// Scans the cells of all patterns, whether or not the order list plays them, and gives make_kit
// its argument.
std::vector<bool> instruments_used(const XmModule& m)
{
    // One extra entry allows indexing by the 1-based number; entry 0 stays false because 0 in a
    // cell means no instrument.
    std::vector<bool> used(size_t(INSTRUMENT_COUNT) + 1, false);
    for (const XmPattern& p : m.patterns)
        for (const XmCell& c : p.cells)
            if (c.instrument > 0 && c.instrument <= INSTRUMENT_COUNT)
                used[c.instrument] = true;
    return used;
}
