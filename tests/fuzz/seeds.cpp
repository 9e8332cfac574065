// Writes the fuzzer's seed corpus into the directory given: small modules that between them
// use every part of the format the player reads (packed and plain cells, every effect and
// volume-column range it plays, envelopes with sustain and loop, 8- and 16-bit samples with
// each loop type, missing patterns, instruments without samples).
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/xmwriter/xmwriter.h"

namespace {

bool save(const std::string& dir, const char* name, const XmModule& m) {
    std::vector<uint8_t> bytes = writeXm(m);
    std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

XmSample ramp(uint32_t length, bool sixteen, uint8_t loop) {
    XmSample s;
    s.sixteenBit = sixteen;
    for (uint32_t i = 0; i < length; ++i) s.values.push_back(int16_t((i * 37) % (sixteen ? 60000 : 250)));
    s.loop = loop;
    s.loopStart = length / 4;
    s.loopLength = length / 2;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-directory\n", argv[0]);
        return 2;
    }
    std::string dir = argv[1];
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    XmModule effects;
    effects.channels = 4;
    effects.speed = 3;
    effects.orders = {0, 1, 2};
    effects.restartPosition = 1;
    effects.patterns.push_back(
        xmPattern(4, {
                         "C-4 01 40 037 | D-4 02 .. 120 | E-4 03 65 448 | F-4 01 C8 A0F",
                         "--- .. 75 100 | === .. .. 210 | --- .. B4 400 | G-4 .. F3 310",
                         "C-5 02 A2 300 | D-3 01 D2 C50 | --- .. E1 840 | --- .. 85 K00",
                         "--- .. 95 D05 | --- .. .. A30 | C-4 .. .. 500 | --- 09 .. ...",
                     }));
    XmPattern plain = effects.patterns[0];
    plain.packed = false;
    effects.patterns.push_back(plain);
    XmModule withEnvelopes = effects;
    XmInstrument a;
    a.samples = {ramp(64, false, XM_LOOP_FORWARD), ramp(40, true, XM_LOOP_PINGPONG)};
    for (int n = 48; n < 96; ++n) a.noteSamples[size_t(n)] = 1;
    a.fadeout = 0x400;
    a.volumeEnvelope.points = {{0, 64}, {3, 20}, {6, 48}, {10, 0}};
    a.volumeEnvelope.type = 7;
    a.volumeEnvelope.sustain = 1;
    a.volumeEnvelope.loopStart = 1;
    a.volumeEnvelope.loopEnd = 2;
    XmInstrument b;
    b.samples = {ramp(30, false, XM_LOOP_NONE)};
    XmInstrument empty;
    effects.instruments = {b, a, empty};
    withEnvelopes.instruments = {a, b};
    // The fastest tempo: ticks of 110 frames, so that many ticks and rows fit in the blocks
    // the fuzzer mixes, and ticks straddle block boundaries at many different points.
    XmModule fast = withEnvelopes;
    fast.bpm = 1000;
    fast.speed = 2;
    bool ok = save(dir, "effects.xm", effects) && save(dir, "envelopes.xm", withEnvelopes) &&
              save(dir, "fast.xm", fast);
    XmModule tiny;
    tiny.channels = 1;
    tiny.orders = {0, 0};
    tiny.patterns.push_back(xmPattern(1, {"C-4 01 .. ...", "==="}));
    tiny.instruments = {b};
    ok = ok && save(dir, "tiny.xm", tiny);
    return ok ? 0 : 1;
}
