// xmrender: renders a module to 16-bit stereo 44100 Hz sound through the player's own path
// (the same reset as songPlay, then the block fill on this thread; no device).
//
//   xmrender [--seconds S | --passes N] [--raw] input.xm output.wav
//   xmrender --help | --version
//
// Without a limit it renders one pass of the song. "-" as the output writes to standard
// output, "-" as the input reads standard input. --raw writes the bare samples with no WAV
// header. Shows a progress bar when stderr is a terminal; a file it cannot read or load is
// one line of error and exit status 1; a wrong command line is status 2.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "audio/output.h"
#include "player/player.h"
#include "qv_version.h"
#include "tools/xmrender/render.h"

namespace {

struct Progress {
    FILE* file;
    uint64_t totalFrames;  // 0 when the end is not known in frames (passes)
    bool terminal;
    int lastShown;
    bool failed;
};

constexpr const char* usageLine = "usage: xmrender [--seconds S | --passes N] [--raw] input.xm output.wav";

int usage() {
    std::fprintf(stderr, "%s\n(xmrender --help says more)\n", usageLine);
    return 2;
}

int help() {
    std::printf(
        "%s\n"
        "Renders an Extended Module (.xm) to 16-bit stereo sound at 44100 Hz through the\n"
        "intro's own module player.\n"
        "\n"
        "  --seconds S   render S seconds of music\n"
        "  --passes N    render N passes of the song, up to where it goes back (default 1)\n"
        "  --raw         write bare little-endian samples, left first, without a WAV header\n"
        "  --help        show this text\n"
        "  --version     show the version\n"
        "\n"
        "A - in place of a file name reads the module from standard input or writes the\n"
        "sound to standard output. Exit status: 0 done, 1 a file could not be read, loaded\n"
        "or written, 2 a wrong command line.\n",
        usageLine);
    return 0;
}

// A version that cannot be written (a full disk, a closed pipe) is a failure, not a 0.
int version() {
    const bool written = std::printf("xmrender %s\n", QV_VERSION) > 0;
    return std::fflush(stdout) == 0 && written ? 0 : 1;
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

bool readAll(FILE* f, std::vector<uint8_t>* bytes) {
    uint8_t buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) bytes->insert(bytes->end(), buffer, buffer + n);
    return !std::ferror(f);
}

bool readFile(const char* path, std::vector<uint8_t>* bytes) {
    if (std::strcmp(path, "-") == 0) return readAll(stdin, bytes);
    FILE* f = std::fopen(path, "rb");
    if (!f) return false;
    bool ok = readAll(f, bytes);
    int error = errno;
    std::fclose(f);
    errno = error;
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    RenderLimit limit = {0, 0};
    bool raw = false;
    const char* paths[2] = {nullptr, nullptr};
    int pathCount = 0;
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        char* end = nullptr;
        if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
            return help();
        } else if (std::strcmp(arg, "--version") == 0) {
            return version();
        } else if (std::strcmp(arg, "--raw") == 0) {
            raw = true;
        } else if (std::strcmp(arg, "--seconds") == 0 && i + 1 < argc) {
            double seconds = std::strtod(argv[++i], &end);
            // At most a day of music: beyond it the frame count would not fit the render.
            if (*end || !(seconds > 0) || seconds > 86400) return usage();
            limit.frames = static_cast<uint64_t>(seconds * mixRate);
            if (limit.frames == 0) return usage();
        } else if (std::strcmp(arg, "--passes") == 0 && i + 1 < argc) {
            long passes = std::strtol(argv[++i], &end, 10);
            if (*end || passes < 1 || passes > 1000) return usage();
            limit.passes = static_cast<int32_t>(passes);
        } else if (arg[0] == '-' && arg[1] != 0) {
            return usage();
        } else if (pathCount < 2) {
            paths[pathCount++] = arg;
        } else {
            return usage();
        }
    }
    if (pathCount != 2) return usage();
    const char* input = paths[0];
    const char* outputPath = paths[1];
    const bool toStdout = std::strcmp(outputPath, "-") == 0;
    const char* outputName = toStdout ? "standard output" : outputPath;
    const char* inputName = std::strcmp(input, "-") == 0 ? "standard input" : input;
    if (limit.frames == 0 && limit.passes == 0) limit.passes = 1;

    std::vector<uint8_t> bytes;
    if (!readFile(input, &bytes)) {
        std::fprintf(stderr, "xmrender: cannot read %s: %s\n", inputName, std::strerror(errno));
        return 1;
    }
    Song* song = loadModuleBytes(bytes.data(), bytes.size());
    if (!song) {
        std::fprintf(stderr, "xmrender: cannot load %s: not an Extended Module the player can read\n", inputName);
        return 1;
    }
    FILE* out = toStdout ? stdout : std::fopen(outputPath, "wb");
    if (!out) {
        std::fprintf(stderr, "xmrender: cannot write %s: %s\n", outputPath, std::strerror(errno));
        songFree(song);
        return 1;
    }
    static char buffer[1 << 20];  // fewer, larger writes
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
    uint8_t header[44];
    bool ok = true;
    if (!raw) {
        // A render by time has its length known now; one by passes is known only at the end.
        // A header written up front says the largest length when it is not known: a reader
        // of a pipe cannot be given the real one, a seekable file gets it below.
        wavHeader(header, limit.frames ? limit.frames : UINT64_MAX / 4);
        ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;
    }

    Progress progress = {out, limit.frames, isatty(STDERR_FILENO) != 0, -1, false};
    uint64_t frames = ok ? renderSong(song, limit, writePiece, &progress) : 0;
    if (progress.terminal) std::fprintf(stderr, "\n");
    songFree(song);

    ok = ok && !progress.failed && std::fflush(out) == 0;
    if (ok && !raw && frames != limit.frames) {
        wavHeader(header, frames);
        if (std::fseek(out, 0, SEEK_SET) == 0)
            ok = std::fwrite(header, 1, sizeof header, out) == sizeof header;
        else if (!toStdout)
            ok = false;
    }
    ok = std::fclose(out) == 0 && ok;
    if (!ok) {
        std::fprintf(stderr, "xmrender: writing %s failed\n", outputName);
        return 1;
    }
    return 0;
}
