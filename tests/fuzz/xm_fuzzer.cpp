// libFuzzer target: loads a module from the input bytes and plays a few hundred ticks with
// the voices mixed after each, as the block fill would, but on this thread and without a
// device. A module the loader refuses is fine; a crash, a leak, a hang or undefined
// behaviour on any input is a fault.
#include <cstring>
#include <vector>

#include "audio/mixer.h"
#include "audio/output.h"
#include "tests/player/module_fixture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    Song* song = loadBytes(bytes);
    if (!song) return 0;
    // What songPlay derives before it mixes: the mixer's ramp length.
    rampLength = 128;
    inverseRampLength = 1.0f / 128.0f;
    startSong(song);
    float span[2 * 96];
    for (int32_t i = 0; i < 400; ++i) {
        tick(song);
        std::memset(span, 0, sizeof span);
        mixVoices(span, 96);
    }
    songFree(song);
    return 0;
}
