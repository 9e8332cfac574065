/*
 * Builds the show's starting record and restores it: initialShowState gives the boot-screen
 * values, the global show is set from it at program start, and resetShow frees the current frame
 * timer before overwriting show with a fresh copy.
 */
#include "show/show_state.h"

#include "show/boot.h"
#include "show/timer.h"

ShowState initialShowState() {
    ShowState state{};
    state.songOrder = -1;
    state.songRow = -1;
    state.loopCount = -1;
    state.pageIndex = 0;
    state.pageText = bootText;
    state.typingIn = 1;
    state.clearColour[0] = 0.25f;
    state.clearColour[1] = 0.3125f;
    state.clearColour[2] = 0.375f;
    state.fieldOfView = 90.0f;
    state.textured = 1;
    state.fpsMin = fpsMinStart;
    state.bootOn = 1;
    state.screenFilterOn = 1;
    state.randomState = 0xD000D49D;
    state.sources = realFrameSources;
    return state;
}

void resetShow() {
    // The timer goes first because the fresh record's zeroed timer pointer would drop the only
    // reference to it.
    destroyTimer(show.timer);
    show = initialShowState();
}

ShowState show = initialShowState();
