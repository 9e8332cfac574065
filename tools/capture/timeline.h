// The capture's time line: the music rendered offline before any frame is drawn, with the
// song position of every tick and the sample where that tick begins, and the frame driver's
// sources that put frame k at show time k / fps and report the position heard at that moment.
//
// The sound of the video is the boot phase's silence (bootSilenceFrames, the show starts the
// music at timer second 3) followed by the render, sample for sample as xmrender makes it.
// Frame k is seen at sample k * mixRate / fps of that sound; the position it reports is the
// one of the tick sounding there. Picture and sound are in step by construction: no device,
// no latency, no clock but the frame number.
//
// Units: frames of 16-bit stereo at mixRate (44100 Hz), video frames at `fps`, song time in
// milliseconds. Main thread only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tools/xmrender/render.h"

// The show starts the music at timer second 3 (musicStartSeconds).
extern const uint64_t bootSilenceFrames;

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
    int32_t fps;
    int64_t videoFrames;  // frames of picture covering the whole sound
};

// Renders `musicLimit` of the song in `module` (a frame limit of 0 with no passes: no music)
// and fills `timeline` for `fps`. False when the module does not load or no output could be
// set up.
bool buildTimeline(const uint8_t* module, size_t size, RenderLimit musicLimit, int32_t fps,
                   Timeline* timeline);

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
