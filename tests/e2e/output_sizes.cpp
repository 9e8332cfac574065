// Prints the sound output's units as the player sets them up to play a module: the frames in
// one block and the blocks in the ring, as "<frames> <blocks>". The real-server sound check
// (server_sound.py) tells the program's own faults by these units; asking the player for them
// keeps the check in step with the program instead of holding copies of its numbers.
//
//   qv_output_sizes MODULE.xm
//
// Exit status 0, or 1 when the module cannot be read or the output not set up.
#include <cstdio>
#include <vector>

#include "audio/output.h"
#include "player/player.h"
#include "player/song.h"
#include "tools/xmrender/render.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qv_output_sizes MODULE.xm\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (FILE* file = std::fopen(argv[1], "rb")) {
        uint8_t buffer[65536];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0)
            bytes.insert(bytes.end(), buffer, buffer + n);
        std::fclose(file);
    }
    Song* song = loadModuleBytes(bytes.data(), bytes.size());
    // The same reset as the start of playback, which sets the sizes up; no device is opened.
    if (!song || !playbackReset(song)) {
        std::fprintf(stderr, "qv_output_sizes: cannot load %s and set up the output for it\n", argv[1]);
        return 1;
    }
    std::printf("%d %d\n", blockFrames, blockCount);
    songFree(song);
    return 0;
}
