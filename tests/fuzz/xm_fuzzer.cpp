// libFuzzer target: loads a module from the input bytes and plays it as the device output
// would, without the device: the output's own reset (tempo, voices, channels) and the real
// block fill, which runs the ticks between tick-sized pieces of mixing with ramps and loops.
// A module the loader refuses is fine; a crash, a leak, a hang or undefined behaviour on any
// input is a fault.
#include <vector>

#include "audio/output.h"
#include "player/song.h"
#include "tests/player/module_fixture.h"

namespace {

// At most this many ticks or blocks (about 1.4 s of music) per input, whichever comes
// first: slow tempos still mix every piece kind, fast ones reach many rows.
constexpr int32_t maxTicks = 400;
constexpr int32_t maxBlocks = 70;

TickHandler songTickHandler;
int32_t ticks;

void countingTick(Song* song) {
    ++ticks;
    songTickHandler(song);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    Song* song = loadBytes(bytes);
    if (!song) return 0;
    if (playbackReset(song) && outputAllocateRings(&song->output)) {
        songTickHandler = song->tickHandler;
        song->tickHandler = countingTick;
        ticks = 0;
        for (int32_t block = 0; block < maxBlocks && ticks < maxTicks; ++block) fillBlock(song);
        song->tickHandler = songTickHandler;
    }
    songFree(song);
    return 0;
}
