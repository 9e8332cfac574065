// tunegen: writes the intro's module from its two human-editable sources.
//
//   tunegen INSTRUMENTS SCORE OUTPUT
//
// INSTRUMENTS is the instrument definitions (instruments.txt beside this file), SCORE the score
// (score.txt), OUTPUT the module to write (resources/quorvex.xm). The result depends on nothing
// but the two texts, so the committed module can be checked by running this again.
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

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: %s INSTRUMENTS SCORE OUTPUT\n", argv[0]);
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
    return 0;
}
