#include "tools/capture/timeline.h"

#include <algorithm>

#include "audio/output.h"
#include "player/player.h"
#include "player/song.h"
#include "show/frame.h"
#include "show/show_state.h"

namespace {

// The song's tick handler, wrapped to note where each tick begins and what it plays. Ticks
// begin samplesPerTick apart, the length the handler leaves for the tick it has just run.
struct TickRecorder {
    TickHandler handler;
    std::vector<TickMark>* ticks;
    uint64_t nextTickFrame;
};
TickRecorder recorder;

void recordingTick(Song* song) {
    recorder.handler(song);
    recorder.ticks->push_back({recorder.nextTickFrame, song->orderPosition, song->row, song->timeMs});
    recorder.nextTickFrame += static_cast<uint64_t>(song->samplesPerTick);
}

struct Capture {
    const Timeline* timeline;
    int64_t frame;
    bool musicStarted;
};
Capture capture;

// The music sample seen at the current frame; 0 before the music starts.
uint64_t musicFrameNow() {
    const uint64_t at = soundFrameOf(capture.frame, capture.timeline->fps);
    const uint64_t silence = capture.timeline->silenceFrames;
    return at > silence ? at - silence : 0;
}

const TickMark* heardNow() {
    return capture.musicStarted ? tickHeardAt(*capture.timeline, musicFrameNow()) : nullptr;
}

float captureTimer() {
    return captureSecondsOf(capture.frame, capture.timeline->fps);
}
bool capturePlay(Song*) {
    capture.musicStarted = true;
    return true;
}
int32_t captureOrder(Song*) {
    const TickMark* t = heardNow();
    return t ? t->order : 0;
}
int32_t captureRow(Song*) {
    const TickMark* t = heardNow();
    return t ? t->row : 0;
}
int32_t captureTime(Song*) {
    const TickMark* t = heardNow();
    return t ? t->timeMs : 0;
}

}  // namespace

uint64_t soundFrameOf(int64_t frame, int32_t fps) {
    return static_cast<uint64_t>(frame) * mixRate / static_cast<uint64_t>(fps);
}

float captureSecondsOf(int64_t frame, int32_t fps) {
    return static_cast<float>(static_cast<double>(frame) / fps);
}

bool buildTimeline(const uint8_t* module, size_t size, int32_t passes, double seconds, int32_t fps,
                   Timeline* timeline) {
    // The frame driver's own test: the music starts in the first frame past musicStartSeconds.
    int64_t first = 0;
    while (!(captureSecondsOf(first, fps) > musicStartSeconds)) ++first;
    timeline->musicStartFrame = first;
    // Not that frame's own sample: the music would then start up to a frame late, a whole
    // second at one frame a second, and every cue after it as late, so that a slow capture
    // and a fast one would show different scenes at the same second. A sample past the
    // second is never later than the frame that starts the music, so that frame hears it.
    timeline->silenceFrames = static_cast<uint64_t>(musicStartSeconds * mixRate) + 1;
    timeline->sound.assign(2 * timeline->silenceFrames, 0);
    timeline->ticks.clear();
    timeline->fps = fps;
    RenderLimit musicLimit = {0, passes};
    if (seconds > 0) {
        const auto total = static_cast<uint64_t>(seconds * mixRate);
        musicLimit = {total > timeline->silenceFrames ? total - timeline->silenceFrames : 0, 0};
        // A show that ends before the music starts keeps only the part of the silence it lasts.
        if (total < timeline->silenceFrames) timeline->sound.resize(2 * total);
    }
    Song* song = loadModuleBytes(module, size);
    if (!song) return false;
    const bool anyMusic = musicLimit.frames > 0 || musicLimit.passes > 0;
    bool ok = true;
    if (anyMusic) {
        recorder = {song->tickHandler, &timeline->ticks, 0};
        song->tickHandler = recordingTick;
        const uint64_t frames = renderSong(
            song, musicLimit,
            [](const int16_t* pcm, int32_t n, uint64_t, void* context) {
                auto* sound = static_cast<std::vector<int16_t>*>(context);
                sound->insert(sound->end(), pcm, pcm + 2 * n);
            },
            &timeline->sound);
        song->tickHandler = recorder.handler;
        ok = frames > 0;
    }
    songFree(song);
    timeline->soundFrames = timeline->sound.size() / 2;
    // Enough frames that the picture lasts at least as long as the sound.
    const uint64_t f = static_cast<uint64_t>(fps);
    timeline->videoFrames = static_cast<int64_t>((timeline->soundFrames * f + mixRate - 1) / mixRate);
    return ok;
}

const TickMark* tickHeardAt(const Timeline& timeline, uint64_t musicFrame) {
    const auto& ticks = timeline.ticks;
    auto after = std::upper_bound(ticks.begin(), ticks.end(), musicFrame,
                                  [](uint64_t frame, const TickMark& t) { return frame < t.frame; });
    if (after == ticks.begin()) return ticks.empty() ? nullptr : &ticks.front();
    return &*(after - 1);
}

void installCaptureSources(const Timeline* timeline) {
    capture = {timeline, 0, false};
    show.sources = {captureTimer, capturePlay, captureOrder, captureRow, captureTime};
}

void setCaptureFrame(int64_t frame) {
    capture.frame = frame;
}
