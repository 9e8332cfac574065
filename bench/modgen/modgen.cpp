// Writes the modules the render-speed script measures into the given folder:
//   c4-short.xm  c8-short.xm  c16-short.xm  c32-short.xm
//   c4-long.xm   c8-long.xm   c16-long.xm   c32-long.xm
//   tiny.xm
// Each cN module has N channels playing music-like parts: sustained chords, a moving bass
// line with arpeggio and vibrato, fading lead notes and one-shot drums, with volume-column
// levels, volume slides and key offs, so that notes start, fade, end and replace each other
// as in real tunes. The "short" ones loop single-cycle waveforms (loops of 16 to 64
// values, as chip tunes do), the "long" ones loop recorded-sound-like tones over thousands
// of values. tiny.xm lasts about a second and a half: it measures what a process needs to
// start and stop.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/xmwriter/xmwriter.h"

namespace {

// `length` values of a decaying tone with `period` values per cycle.
std::vector<int16_t> tone(int32_t length, double period, double decay, double bright) {
    std::vector<int16_t> v(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) {
        double x = 2 * M_PI * i / period;
        v[static_cast<size_t>(i)] = static_cast<int16_t>(14000 * std::exp(-i / decay) *
                                                         (std::sin(x) + bright * std::sin(3 * x) + 0.2 * std::sin(5 * x)));
    }
    return v;
}

std::vector<int16_t> noise(int32_t length, double decay) {
    std::vector<int16_t> v(static_cast<size_t>(length));
    uint32_t seed = 12345;
    for (int32_t i = 0; i < length; ++i) {
        seed = seed * 1103515245u + 12345u;
        v[static_cast<size_t>(i)] =
            static_cast<int16_t>(static_cast<double>(static_cast<int32_t>(seed >> 16) - 32768) * 0.6 * std::exp(-i / decay));
    }
    return v;
}

// Instruments 1-2: looped tones (short or long loops); 3: a one-shot tone; 4: a noise drum.
void addInstruments(XmModule* m, bool shortLoops) {
    if (shortLoops) {
        m->instruments.push_back(xmSampleInstrument(tone(64, 64.0, 1e9, 0.3), XM_LOOP_FORWARD, 0, 64, 800));
        m->instruments.push_back(xmSampleInstrument(tone(48, 32.0, 1e9, 0.6), XM_LOOP_PINGPONG, 16, 16, 800));
    } else {
        m->instruments.push_back(xmSampleInstrument(tone(12000, 50.0, 1e9, 0.3), XM_LOOP_FORWARD, 2000, 10000, 800));
        m->instruments.push_back(xmSampleInstrument(tone(9000, 64.0, 1e9, 0.6), XM_LOOP_PINGPONG, 1000, 8000, 800));
    }
    m->instruments.push_back(xmSampleInstrument(tone(20000, 30.0, 4000.0, 0.1), XM_LOOP_NONE, 0, 0, 0));
    m->instruments.push_back(xmSampleInstrument(noise(6000, 900.0), XM_LOOP_NONE, 0, 0, 0));
}

const char* scale[] = {"C-4", "D-4", "D#4", "F-4", "G-4", "G#4", "A#4", "C-5",
                       "C-3", "D#3", "G-3", "A#3", "C-2", "G-2", "F-5", "D-5"};

std::string cell(const char* note, int32_t instrument, const char* rest) {
    char text[40];
    std::snprintf(text, sizeof text, "%s %02X %s", note, instrument, rest);
    return text;
}

// Channel roles by channel number: 0 bass, 1 drums, 2 lead, the rest chords.
std::string part(int32_t pattern, int32_t row, int32_t channel) {
    int32_t role = channel < 3 ? channel : 3;
    switch (role) {
        case 0:  // bass: a note every 4 rows, arpeggio or vibrato in between
            if (row % 4 == 0) return cell(scale[8 + (row / 4 + pattern) % 6], 1, "30 ...");
            return row % 4 == 1 ? "--- .. .. 037" : "--- .. .. 443";
        case 1:  // drums: one-shots on every other row
            if (row % 2 == 0) return cell(row % 8 == 4 ? "C-5" : "C-3", 4, "40 ...");
            return "---";
        case 2:  // lead: fading one-shot notes, a key off now and then
            if (row % 3 == 0) return cell(scale[(row / 3 + pattern * 3) % 8], 3, "38 A01");
            return row % 12 == 11 ? "===" : "--- .. .. A02";
        default: {  // chords: sustained, offset per channel, slow volume slides
            int32_t start = (channel * 3) % 16;
            if ((row + start) % 16 == 0)
                return cell(scale[(channel + pattern + row / 16) % 14], 1 + channel % 2, "28 ...");
            return (row + start) % 16 == 12 ? "--- .. .. A10" : "--- .. .. A01";
        }
    }
}

XmModule module(int32_t channels, bool shortLoops) {
    XmModule m;
    m.channels = static_cast<uint16_t>(channels);
    for (int32_t p = 0; p < 4; ++p) {
        std::vector<std::string> lines;
        for (int32_t r = 0; r < 64; ++r) {
            std::string line;
            for (int32_t c = 0; c < channels; ++c) line += (c ? " | " : "") + part(p, r, c);
            lines.push_back(line);
        }
        m.patterns.push_back(xmPattern(channels, lines));
        m.orders.push_back(static_cast<uint8_t>(p));
    }
    addInstruments(&m, shortLoops);
    return m;
}

// Twelve rows at speed 6 and 125 BPM: 1.44 s.
XmModule tiny() {
    XmModule m;
    m.channels = 2;
    std::vector<std::string> lines;
    for (int32_t r = 0; r < 12; ++r) lines.push_back(r % 4 == 0 ? cell(scale[r / 4], 1, "30 ...") + " | " + cell("C-3", 4, "..") : "--- | ---");
    m.patterns.push_back(xmPattern(2, lines));
    m.orders.push_back(0);
    addInstruments(&m, true);
    return m;
}

bool save(const std::string& path, const XmModule& m) {
    std::vector<uint8_t> bytes = writeXm(m);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_modgen FOLDER\n");
        return 2;
    }
    std::string folder = argv[1];
    bool ok = true;
    for (int32_t channels : {4, 8, 16, 32})
        for (bool shortLoops : {true, false})
            ok = ok && save(folder + "/c" + std::to_string(channels) + (shortLoops ? "-short" : "-long") + ".xm",
                            module(channels, shortLoops));
    ok = ok && save(folder + "/tiny.xm", tiny());
    if (!ok) std::fprintf(stderr, "bench_modgen: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
