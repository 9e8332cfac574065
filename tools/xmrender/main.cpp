// xmrender: renders a module to a 16-bit stereo 44100 Hz WAV file through the player's own
// path (the same reset as songPlay, then the block fill on this thread; no device).
//
//   xmrender [--seconds S | --passes N] input.xm output.wav
//
// Without a limit it renders one pass of the song. Shows a progress bar when stderr is a
// terminal; a file it cannot load is one line of error and exit status 1.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/output.h"
#include "player/player.h"
#include "tools/xmrender/render.h"

namespace {

struct Progress {
    FILE* file;
    uint64_t totalFrames;  // 0 when the end is not known in frames (passes)
    bool terminal;
    int lastShown;
    bool failed;
};

void usage() {
    std::fprintf(stderr, "usage: xmrender [--seconds S | --passes N] input.xm output.wav\n");
}

void showProgress(Progress* p, uint64_t framesDone) {
    if (!p->terminal) return;
    double seconds = static_cast<double>(framesDone) / mixRate;
    if (p->totalFrames) {
        int percent = static_cast<int>(framesDone * 100 / p->totalFrames);
        if (percent == p->lastShown) return;
        p->lastShown = percent;
        char bar[41];
        int filled = percent * 40 / 100;
        for (int i = 0; i < 40; ++i) bar[i] = i < filled ? '#' : '.';
        bar[40] = 0;
        std::fprintf(stderr, "\r[%s] %3d%%  %7.1f s", bar, percent, seconds);
    } else {
        int tenths = static_cast<int>(seconds * 10);
        if (tenths / 5 == p->lastShown) return;
        p->lastShown = tenths / 5;
        std::fprintf(stderr, "\rrendering... %7.1f s", seconds);
    }
}

void writePiece(const int16_t* pcm, int32_t frames, uint64_t framesDone, void* context) {
    auto* p = static_cast<Progress*>(context);
    // The wave ring holds little-endian samples, as the file wants them.
    if (std::fwrite(pcm, 4, static_cast<size_t>(frames), p->file) != static_cast<size_t>(frames))
        p->failed = true;
    showProgress(p, framesDone);
}

bool readFile(const char* path, std::vector<uint8_t>* bytes) {
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    RenderLimit limit = {0, 0};
    int i = 1;
    for (; i + 1 < argc && argv[i][0] == '-' && argv[i][1] == '-'; i += 2) {
        char* end = nullptr;
        if (std::strcmp(argv[i], "--seconds") == 0) {
            double seconds = std::strtod(argv[i + 1], &end);
            if (*end || !(seconds > 0)) return usage(), 2;
            limit.frames = static_cast<uint64_t>(seconds * mixRate);
        } else if (std::strcmp(argv[i], "--passes") == 0) {
            long passes = std::strtol(argv[i + 1], &end, 10);
            if (*end || passes < 1 || passes > 1000) return usage(), 2;
            limit.passes = static_cast<int32_t>(passes);
        } else {
            return usage(), 2;
        }
    }
    if (argc - i != 2) return usage(), 2;
    const char* input = argv[i];
    const char* outputPath = argv[i + 1];
    if (limit.frames == 0 && limit.passes == 0) limit.passes = 1;

    std::vector<uint8_t> bytes;
    if (!readFile(input, &bytes)) {
        std::fprintf(stderr, "xmrender: cannot read %s: %s\n", input, std::strerror(errno));
        return 1;
    }
    Song* song = loadModuleBytes(bytes.data(), bytes.size());
    if (!song) {
        std::fprintf(stderr, "xmrender: cannot load %s: not an Extended Module the player can read\n", input);
        return 1;
    }
    FILE* out = std::fopen(outputPath, "wb");
    if (!out) {
        std::fprintf(stderr, "xmrender: cannot write %s: %s\n", outputPath, std::strerror(errno));
        songFree(song);
        return 1;
    }
    static char buffer[1 << 20];  // fewer, larger writes
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    uint8_t header[44];
    wavHeader(header, 0);
    std::fwrite(header, 1, sizeof header, out);

    Progress progress = {out, limit.frames, isatty(STDERR_FILENO) != 0, -1, false};
    uint64_t frames = renderSong(song, limit, writePiece, &progress);
    if (progress.terminal) std::fprintf(stderr, "\n");
    songFree(song);

    wavHeader(header, frames);
    bool ok = !progress.failed && std::fseek(out, 0, SEEK_SET) == 0 &&
              std::fwrite(header, 1, sizeof header, out) == sizeof header;
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "xmrender: writing %s failed\n", outputPath);
        return 1;
    }
    return 0;
}
