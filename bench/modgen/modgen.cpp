// Writes three modules for speed measurements into the given folder:
//   chords8.xm  - 8 channels of sustained, looping chords with volume slides (mostly mixing)
//   drums4.xm   - 4 channels of one-shot drums and short notes (many note starts and ends)
//   dense32.xm  - 32 channels all sounding at once, forward and ping-pong loops
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/xmwriter/xmwriter.h"

namespace {

std::vector<int16_t> tone(int32_t length, double period, double decay) {
    std::vector<int16_t> v(length);
    for (int32_t i = 0; i < length; ++i)
        v[i] =
            static_cast<int16_t>(16000 * std::exp(-i / decay) *
                                 (std::sin(2 * M_PI * i / period) + 0.3 * std::sin(6 * M_PI * i / period)));
    return v;
}

std::string cell(const char* note, int instrumentNumber, const char* rest) {
    char text[32];
    std::snprintf(text, sizeof text, "%s %02X %s", note, instrumentNumber, rest);
    return text;
}

XmModule module(int32_t channels, int32_t patterns,
                std::string (*row)(int32_t pattern, int32_t row, int32_t channel)) {
    XmModule m;
    m.channels = static_cast<uint16_t>(channels);
    for (int32_t p = 0; p < patterns; ++p) {
        std::vector<std::string> lines;
        for (int32_t r = 0; r < 64; ++r) {
            std::string line;
            for (int32_t c = 0; c < channels; ++c) line += (c ? " | " : "") + row(p, r, c);
            lines.push_back(line);
        }
        m.patterns.push_back(xmPattern(channels, lines));
        m.orders.push_back(static_cast<uint8_t>(p));
    }
    m.instruments.push_back(xmSampleInstrument(tone(4000, 50.0, 1e9), XM_LOOP_FORWARD, 1000, 3000, 1000));
    m.instruments.push_back(xmSampleInstrument(tone(8192, 64.0, 1e9), XM_LOOP_PINGPONG, 0, 8192, 1000));
    m.instruments.push_back(xmSampleInstrument(tone(9000, 30.0, 1500.0), XM_LOOP_NONE, 0, 0, 1000));
    m.instruments.push_back(xmSampleInstrument(tone(3000, 12.0, 400.0), XM_LOOP_NONE, 0, 0, 1000));
    return m;
}

const char* notes[] = {"C-4", "D#4", "G-4", "A#4", "C-5", "F-3", "G#3", "D-4"};

std::string chords(int32_t p, int32_t r, int32_t c) {
    if (r % 16 == 0) return cell(notes[(c + p) % 8], 1 + c % 2, "30 ...");
    return r % 4 == 2 ? "--- .. .. A02" : "---";
}
std::string drums(int32_t p, int32_t r, int32_t c) {
    if ((r + c) % 2 == 0) return cell(notes[(r / 2 + c + p) % 8], 3 + c % 2, "..");
    return r % 8 == 7 ? "===" : "---";
}
std::string dense(int32_t p, int32_t r, int32_t c) {
    if ((r + c) % 8 == 0) return cell(notes[(c + r / 8 + p) % 8], 1 + c % 2, "20 ...");
    return "---";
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
    bool ok = save(folder + "/chords8.xm", module(8, 4, chords)) &&
              save(folder + "/drums4.xm", module(4, 4, drums)) &&
              save(folder + "/dense32.xm", module(32, 4, dense));
    if (!ok) std::fprintf(stderr, "bench_modgen: cannot write into %s\n", argv[1]);
    return ok ? 0 : 1;
}
