// The capture's time line: the music rendered offline before any frame is drawn, with the
// song position of every tick and the sample where that tick begins, and the frame driver's
// sources that put frame k at show time k / fps and report the position heard at that moment.
//
// The sound of the video is the boot phase's silence followed by the render, sample for
// sample as xmrender makes it. The frame driver starts the music, as in the intro, in the
// first frame whose timer reads past 3 seconds (musicStartSeconds); the music itself sounds
// from the first sample past 3 seconds at every frame rate, the earliest moment such a frame
// can come. Frame k is seen at sample k * mixRate / fps of the sound; the position it reports
// is the one of the tick sounding there, so a cue shows in the first frame at or after the
// onset of its row, and frame k shows the show as it stands at second k / fps whatever the
// rate: a capture at one frame a second shows at each second what one at 60 shows. Picture and
// sound are in step by construction: no device, no latency, no clock but the frame number.
//
// Units: frames of 16-bit stereo at mixRate (44100 Hz), video frames at `fps`, song time in
// milliseconds. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/xmrender/render.h"

struct TickMark {
    uint64_t frame;  // sample of the music (from its start) where the tick begins
    int32_t order;
    int32_t row;
    int32_t timeMs;  // song time at the tick's start
};

struct Timeline {
    std::vector<int16_t> sound;   // interleaved stereo: silence, then the music
    std::vector<TickMark> ticks;  // in order of `frame`
    uint64_t soundFrames;         // frames in `sound`
    uint64_t silenceFrames;       // the boot phase's silence before the music: 3 s and a sample
    int64_t musicStartFrame;      // the video frame that starts the music
    int32_t fps;
    int64_t videoFrames;  // frames of picture covering the whole sound
};

// Renders the song in `module` and fills `timeline` for `fps`: the boot phase and `passes`
// passes of the song, or, when `seconds` is above 0, that many seconds of show in all (the
// boot phase's included). False when the module does not load or no output could be set up.
bool buildTimeline(const uint8_t* module, size_t size, int32_t passes, double seconds, int32_t fps,
                   Timeline* timeline);
// The timer reading of frame `frame`, as the frame driver gets it.
float captureSecondsOf(int64_t frame, int32_t fps);

// The tick heard at sample `musicFrame` of the music (the last one begun there); null when the
// timeline holds no tick.
const TickMark* tickHeardAt(const Timeline& timeline, uint64_t musicFrame);

// Puts the capture's clock and song position in the frame driver's sources: from then on
// the show reads frame `setCaptureFrame` named at its show time. Playing does nothing (the
// music is already rendered); the position is the heard tick's once the music has started.
void installCaptureSources(const Timeline* timeline);
void setCaptureFrame(int64_t frame);
// Sample of the sound at which frame `frame` is seen: floor(frame * mixRate / fps).
uint64_t soundFrameOf(int64_t frame, int32_t fps);
