// tunegen: writes the intro's module from its two human-editable sources.
//
//   tunegen INSTRUMENTS SCORE OUTPUT [SAMPLE_DIR]
//
// INSTRUMENTS is the instrument definitions (instruments.txt beside this file), SCORE the score
// (score.txt), OUTPUT the module to write (resources/quorvex.xm). The result depends on nothing
// but the two texts, so the committed module can be checked by running this again. With
// SAMPLE_DIR it also writes every instrument's sample there as a WAV file (NN_name.wav, at the
// rate that C-4 plays it), for listening to one sound at a time while editing its parameters.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "tools/tunegen/score.h"
#include "tools/tunegen/synth.h"
#include "tools/xmwriter/xmwriter.h"

namespace {

bool readFile(const char* path, std::string* text) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream s;
    s << in.rdbuf();
    *text = s.str();
    return true;
}

// A mono 16-bit WAV of one sample at the rate that C-4 plays it.
bool writeSampleWav(const std::string& path, const XmSample& s) {
    double semitones = s.relativeNote + s.finetune / 128.0;
    uint32_t rate = uint32_t(8363.0 * std::pow(2.0, semitones / 12.0));
    std::vector<uint8_t> b;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
    };
    auto u16 = [&](uint32_t v) {
        b.push_back(uint8_t(v));
        b.push_back(uint8_t(v >> 8));
    };
    uint32_t bytes = uint32_t(s.values.size() * 2);
    b.insert(b.end(), {'R', 'I', 'F', 'F'});
    u32(36 + bytes);
    b.insert(b.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    u32(16);
    u16(1);
    u16(1);
    u32(rate);
    u32(rate * 2);
    u16(2);
    u16(16);
    b.insert(b.end(), {'d', 'a', 't', 'a'});
    u32(bytes);
    for (int16_t v : s.values) u16(uint16_t(s.sixteenBit ? v : v * 256));
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: %s INSTRUMENTS SCORE OUTPUT [SAMPLE_DIR]\n", argv[0]);
        return 2;
    }
    std::string instrumentText, scoreText, error;
    if (!readFile(argv[1], &instrumentText) || !readFile(argv[2], &scoreText)) {
        std::fprintf(stderr, "tunegen: cannot read %s or %s\n", argv[1], argv[2]);
        return 1;
    }
    std::vector<InstrumentSpec> specs;
    if (!parseInstrumentSpecs(instrumentText, &specs, &error)) {
        std::fprintf(stderr, "tunegen: %s\n", error.c_str());
        return 1;
    }
    XmModule module;
    module.trackerName = "tunegen";
    std::map<std::string, int> numbers;
    for (const InstrumentSpec& spec : specs) {
        XmInstrument instrument;
        if (numbers.count(spec.name) || !synthesizeInstrument(spec, &instrument, &error)) {
            std::fprintf(stderr, "tunegen: %s\n",
                         error.empty() ? ("two instruments named " + spec.name).c_str() : error.c_str());
            return 1;
        }
        module.instruments.push_back(std::move(instrument));
        numbers[spec.name] = int(module.instruments.size());
    }
    Score score;
    if (!parseScore(scoreText, numbers, &score, &error)) {
        std::fprintf(stderr, "tunegen: %s\n", error.c_str());
        return 1;
    }
    module.name = score.name;
    module.orders = score.orders;
    module.restartPosition = score.restart;
    module.patterns = score.patterns;
    std::vector<uint8_t> bytes = writeXm(module);
    std::FILE* out = std::fopen(argv[3], "wb");
    if (!out || std::fwrite(bytes.data(), 1, bytes.size(), out) != bytes.size() || std::fclose(out) != 0) {
        std::fprintf(stderr, "tunegen: cannot write %s\n", argv[3]);
        return 1;
    }
    for (size_t i = 0; argc == 5 && i < module.instruments.size(); ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "/%02zu_", i + 1);
        std::string path = argv[4] + std::string(name) + module.instruments[i].name + ".wav";
        if (!writeSampleWav(path, module.instruments[i].samples[0])) {
            std::fprintf(stderr, "tunegen: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
