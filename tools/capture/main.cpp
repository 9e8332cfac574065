// capture: renders the intro's show offscreen, frame by frame, with its music, into a video.
//
//   capture [--size WxH] [--fps N] [--seconds S | --passes N] [--master] out.mp4
//   capture [--size WxH] [--fps N] [--seconds S | --passes N] --frames DIR
//   capture --help | --version
//
// The show is drawn by the intro's own code (GL state, atlases, frame driver, layers) into a
// headless GL context, no window system needed; the music is rendered first by the intro's
// own player, offline, and the frame driver reads the song position heard at each frame's
// show time from that render (timeline.h). The ffmpeg program encodes: H.264 and AAC in MP4
// by default, FFV1 and FLAC in Matroska with --master, PNG files with --frames. Shows a
// progress line when standard error is a terminal; Ctrl+C ends the capture early and leaves
// a file that plays up to there. Exit status: 0 done, 1 failure, 2 a wrong command line,
// 130 interrupted.
#include <GL/gl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "audio/output.h"
#include "platform/headless/child_process.h"
#include "platform/headless/headless_gl.h"
#include "platform/resources.h"
#include "qv_version.h"
#include "show/gl_state.h"
#include "show/frame.h"
#include "show/layout.h"
#include "show/show_state.h"
#include "tools/capture/timeline.h"

namespace {

constexpr int32_t moduleResource = 313;
constexpr int32_t largestSide = 7680;
constexpr int32_t largestFps = 240;

enum class Output { video, master, frames };

struct Options {
    int32_t width = 1920;
    int32_t height = 1080;
    int32_t fps = 60;
    int32_t passes = 0;
    double seconds = 0;  // 0: by passes
    Output kind = Output::video;
    const char* path = nullptr;  // the video file, or the frames' folder
};

constexpr const char* usageLine =
    "usage: capture [--size WxH] [--fps N] [--seconds S | --passes N] [--master] out.mp4 | --frames DIR";

int usage() {
    std::fprintf(stderr, "%s\n(capture --help says more)\n", usageLine);
    return 2;
}

int help() {
    std::printf(
        "%s\n"
        "Renders the intro offscreen, frame by frame, with its music, and encodes it with the\n"
        "ffmpeg program. Needs no window system. Frame k shows the intro at second k / fps, with\n"
        "the song position a listener hears at that moment.\n"
        "\n"
        "  --size WxH    picture size, even numbers up to %d (default 1920x1080)\n"
        "  --fps N       frames a second, 1 to %d (default 60)\n"
        "  --passes N    the boot screen and N passes of the song (default 1)\n"
        "  --seconds S   S seconds of the show, the boot screen's 3 included\n"
        "  --master      a lossless master: FFV1 video and FLAC sound in Matroska (.mkv)\n"
        "  --frames DIR  PNG files DIR/frame_000000.png ... and the sound as DIR/sound.wav\n"
        "  --help        show this text\n"
        "  --version     show the version\n"
        "\n"
        "The default output is H.264 video with AAC sound in MP4, for video sites. Ctrl+C ends\n"
        "the capture early: the file then plays up to where it stopped. Exit status: 0 done,\n"
        "1 a failure (said in one line), 2 a wrong command line, 130 interrupted.\n",
        usageLine, largestSide, largestFps);
    return 0;
}

// A version that cannot be written (a full disk, a closed pipe) is a failure, not a 0.
int version() {
    const bool written = std::printf("capture %s\n", QV_VERSION) > 0;
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}

int fail(const char* format, const char* a, const char* b = "") {
    std::fprintf(stderr, "capture: ");
    std::fprintf(stderr, format, a, b);
    std::fputc('\n', stderr);
    return 1;
}

bool parseSize(const char* text, int32_t* width, int32_t* height) {
    char* end = nullptr;
    const long w = std::strtol(text, &end, 10);
    if (end == text || (*end != 'x' && *end != 'X')) return false;
    const char* second = end + 1;
    const long h = std::strtol(second, &end, 10);
    if (end == second || *end) return false;
    // Even sides: H.264's 4:2:0 colour needs them.
    if (w < 2 || h < 2 || w > largestSide || h > largestSide || w % 2 || h % 2) return false;
    *width = static_cast<int32_t>(w);
    *height = static_cast<int32_t>(h);
    return true;
}

// Parses the command line into `o`; returns -1 when the capture is to run, else the status.
int parseOptions(int argc, char** argv, Options* o) {
    for (int i = 1; i < argc; ++i) {
        const char* arg = argv[i];
        const bool hasValue = i + 1 < argc;
        char* end = nullptr;
        if (!std::strcmp(arg, "--help") || !std::strcmp(arg, "-h")) return help();
        if (!std::strcmp(arg, "--version")) return version();
        if (!std::strcmp(arg, "--master")) {
            o->kind = Output::master;
        } else if (!std::strcmp(arg, "--frames") && hasValue) {
            o->kind = Output::frames;
            o->path = argv[++i];
        } else if (!std::strcmp(arg, "--size") && hasValue) {
            if (!parseSize(argv[++i], &o->width, &o->height)) {
                std::fprintf(stderr, "capture: bad size '%s': give WxH, even numbers from 2 to %d\n", argv[i],
                             largestSide);
                return 2;
            }
        } else if (!std::strcmp(arg, "--fps") && hasValue) {
            const long fps = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end || fps < 1 || fps > largestFps) {
                std::fprintf(stderr, "capture: bad frame rate '%s': give a whole number from 1 to %d\n",
                             argv[i], largestFps);
                return 2;
            }
            o->fps = static_cast<int32_t>(fps);
        } else if (!std::strcmp(arg, "--seconds") && hasValue) {
            o->seconds = std::strtod(argv[++i], &end);
            if (end == argv[i] || *end || !(o->seconds > 0) || o->seconds > 86400) {
                std::fprintf(stderr, "capture: bad length '%s': give seconds above 0, at most a day\n",
                             argv[i]);
                return 2;
            }
        } else if (!std::strcmp(arg, "--passes") && hasValue) {
            const long passes = std::strtol(argv[++i], &end, 10);
            if (end == argv[i] || *end || passes < 1 || passes > 1000) {
                std::fprintf(stderr, "capture: bad number of passes '%s': give 1 to 1000\n", argv[i]);
                return 2;
            }
            o->passes = static_cast<int32_t>(passes);
        } else if (arg[0] == '-' && arg[1]) {
            return usage();
        } else if (!o->path && o->kind != Output::frames) {
            o->path = arg;
        } else {
            return usage();
        }
    }
    if (!o->path || (o->seconds > 0 && o->passes > 0)) return usage();
    if (o->seconds == 0 && o->passes == 0) o->passes = 1;
    return -1;
}

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

bool writeWav(const char* path, const Timeline& t) {
    FILE* f = std::fopen(path, "wb");
    if (!f) return false;
    uint8_t header[44];
    wavHeader(header, t.soundFrames);
    // The samples are little-endian 16-bit already on this machine; the header's are made so.
    std::vector<uint8_t> bytes(t.sound.size() * 2);
    for (size_t i = 0; i < t.sound.size(); ++i) put16(&bytes[2 * i], static_cast<uint16_t>(t.sound[i]));
    const bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header &&
                    std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The ffmpeg command: raw RGBA frames on standard input (bottom row first, as GL reads them),
// the sound from `wav` (none for frames).
std::vector<std::string> encoderCommand(const Options& o, const char* wav) {
    std::vector<std::string> a = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostats", "-y"};
    const std::string size = std::to_string(o.width) + "x" + std::to_string(o.height);
    a.insert(a.end(), {"-f", "rawvideo", "-pix_fmt", "rgba", "-video_size", size, "-framerate",
                       std::to_string(o.fps), "-i", "pipe:0"});
    if (o.kind == Output::frames) {
        a.insert(a.end(), {"-vf", "vflip", "-pix_fmt", "rgb24", "-start_number", "0", "-f", "image2",
                           std::string(o.path) + "/frame_%06d.png"});
        return a;
    }
    a.insert(a.end(), {"-i", wav, "-map", "0:v", "-map", "1:a"});
    if (o.kind == Output::master) {
        // Every frame a key frame and checksummed slices: a master cut short still decodes
        // up to its last whole frame.
        a.insert(a.end(), {"-vf", "vflip", "-c:v", "ffv1", "-level", "3", "-g", "1", "-slices", "4",
                           "-slicecrc", "1", "-pix_fmt", "bgr0", "-c:a", "flac", "-f", "matroska", o.path});
    } else {
        // What video sites take best: 4:2:0 H.264 in the High profile tagged BT.709, AAC at
        // 256 kbit/s, the index at the front so playback starts before the download ends.
        // x264's ultrafast analysis (one reference, no B-frames, the cheapest motion search:
        // where the slower presets spend their time, which the drawing needs on two cores)
        // with what the High profile and the eye want put back: CABAC, the 8x8 transform,
        // the deblocking filter, adaptive quantisation. At CRF 18 the show's frames keep as
        // much as with the veryfast preset (a little more, by SSIM) in about half the
        // encoder's time, for about three times the bits: some 7 to 13 Mbit/s at 1080p60,
        // about what the sites ask uploads to carry.
        a.insert(a.end(), {"-vf",
                           "vflip,scale=out_color_matrix=bt709:out_range=tv,format=yuv420p",
                           "-c:v",
                           "libx264",
                           "-preset",
                           "ultrafast",
                           "-x264-params",
                           "cabac=1:8x8dct=1:deblock=0,0:aq-mode=1",
                           "-crf",
                           "18",
                           "-colorspace",
                           "bt709",
                           "-color_primaries",
                           "bt709",
                           "-color_trc",
                           "bt709",
                           "-c:a",
                           "aac",
                           "-b:a",
                           "256k",
                           "-movflags",
                           "+faststart",
                           "-f",
                           "mp4",
                           o.path});
    }
    return a;
}

volatile std::sig_atomic_t stopRequested = 0;
void requestStop(int) {
    stopRequested = 1;
}

using Clock = std::chrono::steady_clock;
double secondsSince(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

void showProgress(int64_t done, int64_t total, double elapsed) {
    const double rate = elapsed > 0 ? static_cast<double>(done) / elapsed : 0;
    const int64_t left = rate > 0 ? static_cast<int64_t>(static_cast<double>(total - done) / rate + 0.5) : 0;
    char bar[31];
    const int filled = static_cast<int>(30 * done / (total ? total : 1));
    for (int i = 0; i < 30; ++i) bar[i] = i < filled ? '#' : '-';
    bar[30] = 0;
    std::fprintf(stderr, "\rframe %lld/%lld [%s] %3d%%  %5.1f fps  %lld:%02lld left ",
                 static_cast<long long>(done), static_cast<long long>(total), bar,
                 static_cast<int>(100 * done / (total ? total : 1)), rate, static_cast<long long>(left / 60),
                 static_cast<long long>(left % 60));
}

// Where the time of the frame loop goes.
struct Profile {
    double drawing;   // the frame driver and GL until the picture is finished
    double readBack;  // glReadPixels
    double encoding;  // waiting for the encoder to take the frame
};

}  // namespace

int main(int argc, char** argv) {
    Options o;
    const int parsed = parseOptions(argc, argv, &o);
    if (parsed >= 0) return parsed;

    // The output is checked before anything is rendered: a wrong path fails at once.
    if (o.kind == Output::frames) {
        if (mkdir(o.path, 0777) != 0 && errno != EEXIST)
            return fail("cannot write %s: %s", o.path, std::strerror(errno));
        struct stat folder;
        if (stat(o.path, &folder) == 0 && !S_ISDIR(folder.st_mode))
            return fail("cannot write %s: %s", o.path, std::strerror(ENOTDIR));
        if (access(o.path, W_OK) != 0) return fail("cannot write %s: %s", o.path, std::strerror(errno));
    } else {
        FILE* probe = std::fopen(o.path, "wb");
        if (!probe) return fail("cannot write %s: %s", o.path, std::strerror(errno));
        std::fclose(probe);
    }

    // What an early failure leaves behind goes: the empty output made by the check above and
    // the temporary sound.
    std::string wav;
    auto removeTemporary = [&]() {
        if (o.kind != Output::frames && !wav.empty()) unlink(wav.c_str());
    };
    auto abandon = [&]() {
        removeTemporary();
        if (o.kind != Output::frames) unlink(o.path);
    };

    const uint8_t* module = nullptr;
    uint32_t moduleSize = 0;
    if (!platformFindResource(moduleResource, RESOURCE_DATA, &module, &moduleSize))
        return abandon(), fail("the tune is not embedded in this program%s", "");
    static Timeline timeline;
    if (!buildTimeline(module, moduleSize, o.passes, o.seconds, o.fps, &timeline))
        return abandon(), fail("the tune could not be rendered%s", "");

    // The sound goes beside the frames, or into a temporary file for the encoder.
    if (o.kind == Output::frames) {
        wav = std::string(o.path) + "/sound.wav";
    } else {
        const char* tmp = std::getenv("TMPDIR");
        wav = std::string(tmp && *tmp ? tmp : "/tmp") + "/capture-XXXXXX.wav";
        const int fd = mkstemps(wav.data(), 4);
        if (fd < 0) {
            const int error = errno;
            wav.clear();
            abandon();
            return fail("cannot make a temporary file in %s: %s", tmp && *tmp ? tmp : "/tmp",
                        std::strerror(error));
        }
        close(fd);
    }
    if (!writeWav(wav.c_str(), timeline)) {
        const int error = errno;
        abandon();
        return fail("cannot write %s: %s", wav.c_str(), std::strerror(error));
    }

    char reason[256];
    PlatformHeadlessGl* gl = platformOpenHeadlessGl(o.width, o.height, reason, sizeof reason);
    if (!gl) {
        abandon();
        return fail("no headless OpenGL: %s", reason);
    }
    // The display's part of the intro's start, without a window: the show state learns the
    // size, the layout is computed for it, and the same GL set-up runs.
    show.windowWidth = o.width;
    show.windowHeight = o.height;
    computeScreenLayout(o.width, o.height);
    setPerspective(o.width, o.height);
    if (!initGl(0)) {
        platformCloseHeadlessGl(gl);
        abandon();
        return fail("the GL set-up failed%s", "");
    }
    installCaptureSources(&timeline);

    const std::vector<std::string> command = encoderCommand(o, wav.c_str());
    std::vector<const char*> args;
    for (const std::string& s : command) args.push_back(s.c_str());
    args.push_back(nullptr);
    bool notFound = false;
    PlatformChild* encoder = platformStartChild(args.data(), &notFound, reason, sizeof reason);
    if (!encoder) {
        platformCloseHeadlessGl(gl);
        abandon();
        if (notFound) return fail("the encoder ffmpeg is not installed (apt-get install ffmpeg)%s", "");
        return fail("cannot start the encoder: %s", reason);
    }

    struct sigaction action = {};
    action.sa_handler = requestStop;
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);

    const bool terminal = isatty(2);
    const size_t frameBytes = static_cast<size_t>(o.width) * o.height * 4;
    // Two frames in turn: one goes down the encoder's pipe (the child's writer thread) while
    // the next is drawn and read back into the other.
    std::vector<uint8_t> pixels[2] = {std::vector<uint8_t>(frameBytes), std::vector<uint8_t>(frameBytes)};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    Profile profile = {0, 0, 0};
    const Clock::time_point start = Clock::now();
    double lastShown = -1;
    int64_t done = 0;
    bool encoderGone = false;
    for (; done < timeline.videoFrames && !stopRequested; ++done) {
        Clock::time_point t = Clock::now();
        setCaptureFrame(done);
        drawFrame();
        glFinish();
        profile.drawing += secondsSince(t);
        t = Clock::now();
        std::vector<uint8_t>& frame = pixels[done % 2];
        // RGBA is the order Mesa keeps the picture in: read back as it is, a third faster
        // than BGRA, which swaps every pixel on the way.
        glReadPixels(0, 0, o.width, o.height, GL_RGBA, GL_UNSIGNED_BYTE, frame.data());
        profile.readBack += secondsSince(t);
        t = Clock::now();
        if (!platformQueueChildWrite(encoder, frame.data(), frameBytes)) {
            encoderGone = true;
            break;
        }
        profile.encoding += secondsSince(t);
        const double elapsed = secondsSince(start);
        if (terminal && elapsed - lastShown >= 0.2) {
            showProgress(done + 1, timeline.videoFrames, elapsed);
            lastShown = elapsed;
        }
    }
    // The last frame handed over is written before the counts are told.
    if (!encoderGone && !platformWaitChildWrites(encoder)) encoderGone = true;
    const double loopSeconds = secondsSince(start);
    if (terminal) {
        showProgress(done, timeline.videoFrames, loopSeconds);
        std::fputc('\n', stderr);
    }
    // Cut short, the sound ends with the picture: the encoder reads the sound file only a
    // little ahead of the frames, so it meets the new end where the last frame ends.
    if (stopRequested && o.kind != Output::frames)
        truncate(wav.c_str(), 44 + static_cast<off_t>(soundFrameOf(done, o.fps)) * 4);
    // Closing the encoder's input ends its stream: it finishes the file with what it has.
    Clock::time_point t = Clock::now();
    const int32_t status = platformFinishChild(encoder);
    const double finishing = secondsSince(t);
    platformCloseHeadlessGl(gl);
    removeTemporary();

    const double total = loopSeconds + finishing;
    std::fprintf(stderr,
                 "capture: %lld frames of %dx%d at %d fps in %.1f s, %.1f frames a second: drawing %.0f%%, "
                 "reading back %.0f%%, waiting for the encoder %.0f%%, the encoder finishing %.0f%%\n",
                 static_cast<long long>(done), o.width, o.height, o.fps, total,
                 static_cast<double>(done) / total, 100 * profile.drawing / total,
                 100 * profile.readBack / total, 100 * profile.encoding / total, 100 * finishing / total);
    const char* what = o.kind == Output::frames ? "the frames in" : "";
    if (status != 0 || encoderGone) {
        char code[32];
        std::snprintf(code, sizeof code, "%d", status);
        std::fprintf(stderr,
                     "capture: the encoder failed (status %s) after %lld frames: %s%s%s is incomplete%s\n",
                     code, static_cast<long long>(done), what, *what ? " " : "", o.path,
                     o.kind == Output::video ? " and does not play" : " and holds only what was written");
        return 1;
    }
    if (stopRequested) {
        const double shown = static_cast<double>(done) / o.fps;
        std::fprintf(stderr, "capture: interrupted after %lld of %lld frames: %s%s%s plays up to %d:%04.1f\n",
                     static_cast<long long>(done), static_cast<long long>(timeline.videoFrames), what,
                     *what ? " " : "", o.path, static_cast<int>(shown / 60),
                     shown - 60 * static_cast<int>(shown / 60));
        return 130;
    }
    return 0;
}
