// Frame pacing of the main loop: when the next frame may start, so that the show draws no
// more frames than the display shows. The loop waits for events until then, never spinning.
//
// Where presenting waits for the display's refresh (a swap interval the driver honours, a
// browser's animation frames) the pacer never waits. Where nothing paces the presents (no
// swap control, as under Xvfb, or a driver set to ignore the program's vsync, which is told by
// presents that come far quicker than the refresh) it spaces frame starts one refresh
// period apart, from deadlines that advance by whole periods, so the average rate is the
// display's even though a sleep may end early or late. Unpaced (the frame-rate benchmarks'
// switch) it never waits either.
//
// Units: counter ticks of platform/clock.h. Main thread only.
#pragma once
#include <cstdint>

// The rate assumed when the system does not say what the display's is.
constexpr int32_t defaultRefreshRate = 60;
// Presents quicker than three quarters of a period, this many in a row, mean the driver
// ignores the swap interval it accepted (Wine on a display without a vertical blank takes it
// and presents every 10 ms; a driver that honours it never gives a run of such presents, and
// the run lets a queue of frames drain at the start or after a stall).
constexpr int32_t ignoredVsyncFrames = 8;

struct FramePacer {
    int64_t period;         // counter ticks of one refresh
    int64_t deadline;       // the earliest start of the next frame; 0 before the first present
    int64_t lastPresent;    // counter at the last present; 0 before the first
    int32_t quickPresents;  // presents in a row that came sooner than 3/4 of a period
    uint8_t selfPaced;      // the pacer spaces the frames itself
    uint8_t unpaced;        // never wait
};

// A pacer for a display of `refreshRate` hertz (0: unknown, taken as 60) at `frequency`
// counter ticks per second.
FramePacer makeFramePacer(int64_t frequency, int32_t refreshRate, bool presentWaits, bool unpaced);
// Called right after a present at counter `now`: sets when the next frame may start.
void framePacerPresented(FramePacer* pacer, int64_t now);
// Counter ticks from `now` until the next frame may start (0: it may start now).
int64_t framePacerTimeLeft(const FramePacer& pacer, int64_t now);
// The period in whole milliseconds, at least 1: how long a loop with nothing to draw waits
// for an event.
int32_t framePacerPeriodMs(const FramePacer& pacer, int64_t frequency);
