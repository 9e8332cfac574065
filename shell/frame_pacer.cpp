// Frame pacing: deadlines one refresh period apart, kept only where nothing else paces.
#include "shell/frame_pacer.h"

FramePacer makeFramePacer(int64_t frequency, int32_t refreshRate, bool presentWaits, bool unpaced) {
    FramePacer pacer = {};
    pacer.period = frequency / (refreshRate > 0 ? refreshRate : defaultRefreshRate);
    pacer.selfPaced = presentWaits || unpaced ? 0 : 1;
    pacer.unpaced = unpaced ? 1 : 0;
    return pacer;
}

void framePacerPresented(FramePacer* pacer, int64_t now) {
    if (pacer->unpaced) return;
    if (!pacer->selfPaced && pacer->lastPresent != 0) {
        // A driver told to leave vsync to the program may be set to ignore it all the same:
        // its presents then return at once. Once that is seen for a run of frames the pacer
        // takes over for the rest of the display's life (a driver setting does not change).
        const bool quick = now - pacer->lastPresent < pacer->period * 3 / 4;
        pacer->quickPresents = quick ? pacer->quickPresents + 1 : 0;
        if (pacer->quickPresents >= ignoredVsyncFrames) pacer->selfPaced = 1;
    }
    pacer->lastPresent = now;
    if (!pacer->selfPaced) return;
    // The deadlines advance by whole periods from the first, so a frame that starts a little
    // early or late evens out and the average rate is the display's. A frame that ends past
    // its successor's deadline (a slow machine, a stall) starts the deadlines afresh rather
    // than rushing frames to catch up.
    int64_t next = pacer->deadline == 0 ? now : pacer->deadline + pacer->period;
    if (next < now) next = now;
    pacer->deadline = next;
}

int64_t framePacerTimeLeft(const FramePacer& pacer, int64_t now) {
    if (!pacer.selfPaced || pacer.unpaced || pacer.deadline <= now) return 0;
    return pacer.deadline - now;
}

int32_t framePacerPeriodMs(const FramePacer& pacer, int64_t frequency) {
    const int64_t ms = pacer.period * 1000 / frequency;
    return ms > 0 ? static_cast<int32_t>(ms) : 1;
}
