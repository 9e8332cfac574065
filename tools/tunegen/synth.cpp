// The instrument synthesizer; see synth.h.
#include "tools/tunegen/synth.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <sstream>

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kMiddleC = 261.6255653005986;  // what C-4 sounds like
constexpr double kC4Rate = 8363.0;              // the rate at which C-4 plays a sample without tuning

// Deterministic noise: xorshift32, seeded from the instrument's name and its "seed" value.
struct Random {
    uint32_t state;
    explicit Random(uint32_t seed) : state(seed ? seed : 0x9E3779B9u) {}
    uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    double uniform() { return double(next() >> 8) / double(1u << 24); }  // [0, 1)
    double bipolar() { return uniform() * 2.0 - 1.0; }
};

uint32_t hashName(const std::string& s) {
    uint32_t h = 2166136261u;
    for (unsigned char c : s) h = (h ^ c) * 16777619u;
    return h;
}

std::string trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Typed access to one spec's values, remembering the first bad value it meets.
struct Params {
    const InstrumentSpec& spec;
    std::string error;

    bool has(const std::string& key) const { return spec.values.count(key) != 0; }
    double num(const std::string& key, double fallback) {
        auto it = spec.values.find(key);
        if (it == spec.values.end()) return fallback;
        char* end = nullptr;
        double v = std::strtod(it->second.c_str(), &end);
        if (end == it->second.c_str() || *end != '\0') {
            if (error.empty()) error = key + " is not a number: " + it->second;
            return fallback;
        }
        return v;
    }
    std::vector<double> list(const std::string& key, std::vector<double> fallback) {
        auto it = spec.values.find(key);
        if (it == spec.values.end()) return fallback;
        std::vector<double> out;
        std::istringstream in(it->second);
        std::string word;
        while (in >> word) {
            char* end = nullptr;
            double v = std::strtod(word.c_str(), &end);
            if (end == word.c_str() || *end != '\0') {
                if (error.empty()) error = key + " holds a value that is not a number: " + word;
                return fallback;
            }
            out.push_back(v);
        }
        return out;
    }
    std::string text(const std::string& key, const std::string& fallback) const {
        auto it = spec.values.find(key);
        return it == spec.values.end() ? fallback : it->second;
    }
};

// A one-pole low-pass; run twice for a gentler 12 dB slope.
struct OnePole {
    double a = 0, y = 0;
    void setCutoff(double hz, double rate) { a = 1.0 - std::exp(-2.0 * kPi * hz / rate); }
    double low(double x) { return y += a * (x - y); }
    double high(double x) { return x - low(x); }
};

// Chamberlin state-variable filter for the resonant noise sweeps.
struct StateVariable {
    double low = 0, band = 0;
    double run(double x, double hz, double rate, double q) {
        double f = 2.0 * std::sin(kPi * std::min(hz, rate * 0.2) / rate);
        low += f * band;
        double high = x - low - band / q;
        band += f * high;
        return band;
    }
};

// Scales to the peak (a fraction of full scale) and quantizes to the sample's width.
std::vector<int16_t> quantize(const std::vector<double>& wave, double peak, bool sixteenBit) {
    double top = 0;
    for (double v : wave) top = std::max(top, std::fabs(v));
    double full = sixteenBit ? 32767.0 : 127.0;
    double scale = top > 0 ? peak * full / top : 0;
    std::vector<int16_t> out(wave.size());
    for (size_t i = 0; i < wave.size(); ++i) {
        double v = std::nearbyint(wave[i] * scale);
        out[i] = int16_t(std::clamp(v, -full - 1, full));
    }
    return out;
}

// A short fade at the end of a one-shot sound, so a cut-off tail does not click.
void fadeTail(std::vector<double>& wave, size_t frames) {
    frames = std::min(frames, wave.size());
    for (size_t i = 0; i < frames; ++i) wave[wave.size() - 1 - i] *= double(i) / double(frames);
}

// Makes the last `loopFrames` of a held noise sound a seamless loop: the end of the loop is
// crossfaded into what comes before its start, so the step from its last value back to its
// first is an ordinary step of the sound. Returns false when the sound is too short for it.
bool crossfadeLoop(std::vector<double>& wave, size_t loopFrames, size_t fadeFrames, size_t* loopStart) {
    if (loopFrames < 2 || fadeFrames > loopFrames || loopFrames + fadeFrames > wave.size()) return false;
    size_t start = wave.size() - loopFrames;
    for (size_t i = 0; i < fadeFrames; ++i) {
        size_t at = wave.size() - fadeFrames + i;
        double w = (double(i) + 1.0) / double(fadeFrames + 1);  // weight of the lead-in copy
        wave[at] = wave[at] * (1.0 - w) + wave[start - fadeFrames + i] * w;
    }
    *loopStart = start;
    return true;
}

// Drums: a swept sine body, filtered noise, a metallic cluster of square waves and a click.
bool synthDrum(Params& p, Random& rnd, std::vector<double>* out, double* rate) {
    *rate = p.num("rate", 22050);
    size_t n = size_t(p.num("length", 0.3) * *rate);
    double toneLevel = p.num("tone_level", 0), toneStart = p.num("tone_start", 150),
           toneEnd = p.num("tone_end", 50), toneSweep = p.num("tone_sweep", 0.03),
           toneDecay = p.num("tone_decay", 0.2), drive = p.num("tone_drive", 0);
    double noiseLevel = p.num("noise_level", 0), noiseDecay = p.num("noise_decay", 0.1),
           noiseLow = p.num("noise_lowpass", *rate / 2), noiseHigh = p.num("noise_highpass", 20);
    double metalLevel = p.num("metal_level", 0), metalBase = p.num("metal_base", 300),
           metalDecay = p.num("metal_decay", 0.05), metalHigh = p.num("metal_highpass", 6000);
    double clickLevel = p.num("click_level", 0), clickTime = p.num("click_time", 0.002);
    // A clap: the noise comes as a few quick bursts before its tail.
    double bursts = p.num("noise_bursts", 1), burstGap = p.num("burst_gap", 0.011);
    double attack = p.num("attack", 0.0005);
    // A looped drum holds its noise and metal at the level they reach at `hold` seconds; the
    // instrument's volume envelope then carries the decay, so a long cymbal costs one short loop.
    const bool looped = p.num("loop", 0) > 0;
    const double hold = looped ? p.num("hold", 0.05) : 1e9;
    OnePole nl1, nl2, nh1, nh2, mh1, mh2;
    nl1.setCutoff(noiseLow, *rate);
    nl2.setCutoff(noiseLow, *rate);
    nh1.setCutoff(noiseHigh, *rate);
    nh2.setCutoff(noiseHigh, *rate);
    mh1.setCutoff(metalHigh, *rate);
    mh2.setCutoff(metalHigh, *rate);
    // The ratios of a classic analogue hi-hat's six oscillators.
    const double metalRatios[6] = {1.0, 1.4828, 1.8003, 2.5460, 2.6303, 3.8966};
    double metalPhase[6] = {0, 0, 0, 0, 0, 0};
    double phase = 0;
    out->assign(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        double t = double(i) / *rate;
        double held = std::min(t, hold);
        double rise = attack > 0 ? std::min(1.0, t / attack) : 1.0;
        double v = 0;
        if (toneLevel != 0) {
            double f = toneEnd + (toneStart - toneEnd) * std::exp(-t / toneSweep);
            phase += 2 * kPi * f / *rate;
            double s = std::sin(phase);
            if (drive > 0) s = std::tanh(drive * s) / std::tanh(drive);
            v += toneLevel * s * std::exp(-t / toneDecay);
        }
        if (noiseLevel != 0) {
            double x = rnd.bipolar();
            x = nl2.low(nl1.low(x));
            x = nh2.high(nh1.high(x));
            double tail = (bursts - 1) * burstGap;
            double env = held < tail ? std::exp(-std::fmod(held, burstGap) / 0.004)
                                     : std::exp(-(held - tail) / noiseDecay);
            v += noiseLevel * x * env;
        }
        if (metalLevel != 0) {
            double m = 0;
            for (int k = 0; k < 6; ++k) {
                metalPhase[k] += metalBase * metalRatios[k] / *rate;
                metalPhase[k] -= std::floor(metalPhase[k]);
                m += metalPhase[k] < 0.5 ? 1.0 : -1.0;
            }
            m = mh2.high(mh1.high(m / 6.0));
            v += metalLevel * m * std::exp(-held / metalDecay);
        }
        if (clickLevel != 0 && t < clickTime) v += clickLevel * rnd.bipolar() * (1.0 - t / clickTime);
        (*out)[i] = v * rise;
    }
    if (looped) return true;
    fadeTail(*out, size_t(*rate * 0.004));
    if (p.num("reverse", 0) != 0) {
        std::reverse(out->begin(), out->end());
        fadeTail(*out, size_t(*rate * 0.01));
    }
    return true;
}

// Effects: noise through a resonant band-pass whose centre glides from one frequency to
// another, under a rising (or falling) amplitude curve.
bool synthSweep(Params& p, Random& rnd, std::vector<double>* out, double* rate) {
    *rate = p.num("rate", 22050);
    size_t n = size_t(p.num("length", 2.0) * *rate);
    double from = p.num("from", 200), to = p.num("to", 6000), q = p.num("q", 4);
    double shape = p.num("shape", 2);  // amplitude exponent: >0 rises, <0 falls
    double toneLevel = p.num("tone_level", 0);
    // A looped sweep glides over the part before its loop and holds there; the score's slides
    // and the volume envelope move it on from there.
    const bool looped = p.num("loop", 0) > 0;
    const double glide = looped ? std::max(1.0, double(n) - p.num("loop", 0) * *rate) : double(n);
    StateVariable svf;
    double phase = 0;
    out->assign(n, 0.0);
    for (size_t i = 0; i < n; ++i) {
        double x = std::min(1.0, double(i) / glide);
        double f = from * std::pow(to / from, x);
        double amp = shape >= 0 ? std::pow(x, shape) : std::pow(1.0 - x, -shape);
        double v = svf.run(rnd.bipolar(), f, *rate, q);
        phase += 2 * kPi * f * 0.25 / *rate;
        v += toneLevel * std::sin(phase);
        (*out)[i] = v * amp;
    }
    if (!looped) fadeTail(*out, size_t(*rate * 0.02));
    return true;
}

// Pitched tones, built additively. The loop holds `cycles` periods of `period` samples; every
// partial completes a whole number of cycles in it, so the loop joins without a seam. An
// optional attack segment before the loop opens the filter from `cutoff_start` to `cutoff`.
bool synthTone(Params& p, Random& rnd, std::vector<double>* out, double* rate, size_t* loopStart,
               size_t* loopLength, std::string* error) {
    const long period = long(p.num("period", 64));
    const long cycles = long(p.num("cycles", 64));
    const size_t attack = size_t(p.num("attack", 0));
    const long loop = period * cycles;
    if (period < 4 || cycles < 1 || loop > (1 << 20)) {
        *error = "period and cycles give an unusable loop";
        return false;
    }
    std::vector<double> chord = p.list("chord", {1.0});
    std::vector<double> chordLevels = p.list("chord_levels", std::vector<double>(chord.size(), 1.0));
    chordLevels.resize(chord.size(), 1.0);
    const int voices = int(p.num("voices", 1));
    const long detune = long(p.num("detune", 1));
    // The chorus: voice 0 sits on the pitch, the others spread symmetrically around it. They
    // carry only the harmonics from `chorus_from` up, at `chorus_level` of the centre voice, so
    // the fundamental and the low harmonics that carry the loudness hold steady while the
    // upper ones shimmer; a beat of the whole note would be heard as a tremolo.
    const long chorusFrom = long(p.num("chorus_from", 1));
    const double chorusLevel = p.num("chorus_level", 1);
    const double saw = p.num("saw", 1), pulse = p.num("pulse", 0), width = p.num("width", 0.5),
                 triangle = p.num("triangle", 0), sine = p.num("sine", 0);
    const double cutoff = p.num("cutoff", 1000), order = p.num("order", 1);
    const double cutoffStart = p.num("cutoff_start", cutoff);
    const double attackGain = p.num("attack_gain", 1.0);
    const double curve = p.num("attack_curve", 4.0);  // how fast the attack settles
    const double maxHarmonic = p.num("harmonics", 1e9);
    const double randomPhase = p.num("random_phase", 1);
    // Vibrato as phase modulation whose cycles fit the loop too: `vibrato` cents of depth,
    // `vibrato_cycles` swings per loop, growing in over the attack segment.
    const double vibratoCents = p.num("vibrato", 0);
    const double vibratoCycles = std::round(p.num("vibrato_cycles", 1));
    std::vector<double> formants = p.list("formants", {});
    std::vector<double> widths = p.list("formant_widths", std::vector<double>(formants.size(), 120.0));
    std::vector<double> gains = p.list("formant_gains", std::vector<double>(formants.size(), 1.0));
    widths.resize(formants.size(), 120.0);
    gains.resize(formants.size(), 1.0);
    const double formantFloor = p.num("formant_floor", 0.02);

    struct Partial {
        long cycles;      // per loop
        long offset;      // phase, in table steps
        double level;     // before the filter
        double relative;  // frequency in multiples of the root
    };
    std::vector<Partial> partials;
    for (size_t c = 0; c < chord.size(); ++c) {
        double exact = chord[c] * double(cycles);
        long base = std::lround(exact);
        if (std::fabs(exact - double(base)) > 1e-9) {
            char buf[160];
            std::snprintf(buf, sizeof buf, "chord ratio %g does not fit %ld cycles", chord[c], cycles);
            *error = buf;
            return false;
        }
        for (int v = 0; v < voices; ++v) {
            // Voices spread around the centre: 0, +d, -d, +2d, ...
            long shift = (v + 1) / 2 * detune * (v % 2 ? 1 : -1);
            long oscCycles = base + shift;
            for (long h = 1; h <= long(maxHarmonic); ++h) {
                long partialCycles = oscCycles * h;
                if (partialCycles * 20 >= loop * 9) break;  // keep below 0.45 of the sample rate
                if (v > 0 && h < chorusFrom) continue;
                double a = 0;
                a += saw / double(h);
                a += pulse * 2.0 * std::sin(kPi * double(h) * width) / double(h);
                if (h % 2) a += triangle / double(h * h);
                if (h == 1) a += sine;
                a *= chordLevels[c] / std::sqrt(double(voices));
                if (v > 0) a *= chorusLevel;
                double relative = double(partialCycles) / double(cycles);
                if (!formants.empty()) {
                    double hz = relative * kMiddleC * std::pow(2.0, p.num("native", 0) / 12.0);
                    double g = formantFloor;
                    for (size_t k = 0; k < formants.size(); ++k) {
                        double d = (hz - formants[k]) / (widths[k] * 0.5);
                        g += gains[k] / (1.0 + d * d);
                    }
                    a *= g;
                }
                long offset = randomPhase != 0 ? long(rnd.next() % uint32_t(loop)) : 0;
                partials.push_back({partialCycles, offset, a, relative});
            }
        }
    }
    if (!p.error.empty()) {
        *error = p.error;
        return false;
    }
    std::vector<double> table(static_cast<size_t>(loop));
    for (long i = 0; i < loop; ++i) table[size_t(i)] = std::sin(2 * kPi * double(i) / double(loop));
    auto filter = [&](double relative, double cut) {
        return 1.0 / std::sqrt(1.0 + std::pow(relative / cut, 2.0 * order));
    };
    std::vector<double> steady(partials.size());
    for (size_t k = 0; k < partials.size(); ++k)
        steady[k] = partials[k].level * filter(partials[k].relative, cutoff);

    const size_t total = attack + size_t(loop);
    out->assign(total, 0.0);
    std::vector<double> levels(partials.size());
    for (size_t i = 0; i < total; ++i) {
        if (i < attack) {
            // Settles exactly onto the loop's values at the loop start.
            double x = double(i) / double(attack);
            double w = (std::exp(-curve * x) - std::exp(-curve)) / (1.0 - std::exp(-curve));
            double cut = cutoff * std::pow(cutoffStart / cutoff, w);
            double gain = 1.0 + (attackGain - 1.0) * w;
            for (size_t k = 0; k < partials.size(); ++k)
                levels[k] = partials[k].level * filter(partials[k].relative, cut) * gain;
        } else if (i == attack) {
            levels = steady;
        }
        double v = 0;
        long t = long(i) - long(attack);  // the loop's own phase: the attack runs into it
        if (vibratoCents > 0) {
            double depth = i < attack ? std::pow(double(i) / double(attack), 2.0) : 1.0;
            double swing = depth * (std::pow(2.0, vibratoCents / 1200.0) - 1.0) / vibratoCycles *
                           std::sin(2 * kPi * vibratoCycles * double(t) / double(loop));
            for (size_t k = 0; k < partials.size(); ++k) {
                double c = double(partials[k].cycles);
                double phase =
                    (c * double(t) + double(partials[k].offset)) / double(loop) + c * swing / (2 * kPi);
                v += levels[k] * std::sin(2 * kPi * phase);
            }
        } else {
            for (size_t k = 0; k < partials.size(); ++k) {
                long idx = (partials[k].cycles * t + partials[k].offset) % loop;
                if (idx < 0) idx += loop;
                v += levels[k] * table[size_t(idx)];
            }
        }
        (*out)[i] = v;
    }
    // C-4 must sound at middle C, whose period is `period` samples.
    *rate = kMiddleC * double(period);
    *loopStart = attack;
    *loopLength = size_t(loop);
    return true;
}

bool parseEnvelope(const std::string& text, XmEnvelope* env, std::string* error) {
    std::istringstream in(text);
    std::string word;
    while (in >> word) {
        unsigned tick = 0, value = 0;
        char colon = 0;
        std::istringstream w(word);
        if (!(w >> tick >> colon >> value) || colon != ':' || value > 64 || tick > 65535) {
            *error = "envelope point is not tick:value (value 0..64): " + word;
            return false;
        }
        if (!env->points.empty() && tick <= env->points.back()[0]) {
            *error = "envelope ticks must rise: " + word;
            return false;
        }
        env->points.push_back({uint16_t(tick), uint16_t(value)});
    }
    if (env->points.size() > 12) {
        *error = "an envelope holds at most 12 points";
        return false;
    }
    return true;
}

}  // namespace

void pitchForRate(double rate, int8_t* relativeNote, int8_t* finetune) {
    double semitones = 12.0 * std::log2(rate / kC4Rate);
    long whole = std::lround(semitones);
    // Even fine tunes: the player halves the fine tune into period units.
    long fine = 2 * std::lround((semitones - double(whole)) * 64.0);
    if (fine > 126) {
        fine -= 128;
        ++whole;
    }
    if (fine < -128) {
        fine += 128;
        --whole;
    }
    *relativeNote = int8_t(std::clamp(whole, -96L, 95L));
    *finetune = int8_t(fine);
}

bool parseInstrumentSpecs(const std::string& text, std::vector<InstrumentSpec>* specs, std::string* error) {
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        ++number;
        std::string line = trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        if (line.front() == '[') {
            if (line.back() != ']' || line.size() < 3) {
                *error = "line " + std::to_string(number) + ": an instrument opens with [name]";
                return false;
            }
            specs->push_back({trim(line.substr(1, line.size() - 2)), {}, number});
            continue;
        }
        size_t eq = line.find('=');
        if (eq == std::string::npos || specs->empty()) {
            *error = "line " + std::to_string(number) + ": expected key = value inside an instrument";
            return false;
        }
        specs->back().values[trim(line.substr(0, eq))] = trim(line.substr(eq + 1));
    }
    return true;
}

bool synthesizeInstrument(const InstrumentSpec& spec, XmInstrument* instrument, std::string* error) {
    const std::string where = "[" + spec.name + "] at line " + std::to_string(spec.line) + ": ";
    Params p{spec, {}};
    Random rnd(hashName(spec.name) ^ uint32_t(p.num("seed", 1)));
    std::string kind = p.text("kind", "");
    std::vector<double> wave;
    double rate = 0;
    size_t loopStart = 0, loopLength = 0;
    bool ok = true;
    if (kind == "drum")
        ok = synthDrum(p, rnd, &wave, &rate);
    else if (kind == "sweep")
        ok = synthSweep(p, rnd, &wave, &rate);
    else if (kind == "tone")
        ok = synthTone(p, rnd, &wave, &rate, &loopStart, &loopLength, error);
    else {
        *error = where + "unknown kind '" + kind + "'";
        return false;
    }
    if (!ok) {
        *error = where + *error;
        return false;
    }
    if ((kind == "drum" || kind == "sweep") && p.num("loop", 0) > 0) {
        size_t frames = size_t(p.num("loop", 0) * rate);
        size_t fade = size_t(p.num("loop_fade", p.num("loop", 0) / 4) * rate);
        if (!crossfadeLoop(wave, frames, fade, &loopStart)) {
            *error = where + "loop and loop_fade do not fit in the sound's length";
            return false;
        }
        loopLength = frames;
    }
    // Soft saturation: rounds the peaks off so the sound carries more level for the same peak.
    // Applied value by value, so a loop stays a loop.
    if (double drive = p.num("drive", 0); drive > 0) {
        double top = 0;
        for (double v : wave) top = std::max(top, std::fabs(v));
        for (double& v : wave) v = top > 0 ? std::tanh(drive * v / top) : 0.0;
    }
    XmSample s;
    s.name = spec.name;
    s.sixteenBit = p.num("bits", 16) >= 16;
    s.values = quantize(wave, p.num("peak", 0.98), s.sixteenBit);
    if (loopLength > 0) {
        s.loop = XM_LOOP_FORWARD;
        s.loopStart = uint32_t(loopStart);
        s.loopLength = uint32_t(loopLength);
    }
    s.volume = uint8_t(std::clamp(p.num("volume", 64), 0.0, 64.0));
    s.panning = uint8_t(std::clamp(p.num("panning", 128), 0.0, 255.0));
    pitchForRate(rate * std::pow(2.0, p.num("transpose", 0) / 12.0), &s.relativeNote, &s.finetune);

    XmInstrument ins;
    ins.name = spec.name;
    if (p.has("envelope")) {
        if (!parseEnvelope(p.text("envelope", ""), &ins.volumeEnvelope, error)) {
            *error = where + *error;
            return false;
        }
        ins.volumeEnvelope.type = 1;
        if (p.has("sustain")) {
            ins.volumeEnvelope.type |= 2;
            ins.volumeEnvelope.sustain = uint8_t(p.num("sustain", 0));
        }
    }
    ins.fadeout = uint16_t(std::clamp(p.num("fadeout", 0), 0.0, 4095.0));
    if (!p.error.empty()) {
        *error = where + p.error;
        return false;
    }
    ins.samples.push_back(std::move(s));
    *instrument = std::move(ins);
    return true;
}
