// A fake clock and a fake song for driving the frame driver without a display or a player.
#pragma once
#include <cstdint>

#include "show/frame.h"
#include "show/layout.h"
#include "show/show_state.h"
#include "show/text.h"

struct FakeWorld {
    float seconds = 0.0f;  // what the frame timer reads next
    int32_t order = 0;
    int32_t row = 0;
    int32_t timeMs = 0;
    int32_t plays = 0;
};

inline FakeWorld fakeWorld;

inline FrameSources fakeSources() {
    return {[]() { return fakeWorld.seconds; },
            [](Song*) {
                ++fakeWorld.plays;
                return true;
            },
            [](Song*) { return fakeWorld.order; }, [](Song*) { return fakeWorld.row; },
            [](Song*) { return fakeWorld.timeMs; }};
}

// A show as it stands after the first display creation at 640 x 480, with the fakes in place.
inline void startFakeShow() {
    fakeWorld = FakeWorld{};
    resetShow();
    show.windowWidth = 640;
    show.windowHeight = 480;
    computeScreenLayout(640, 480);
    layoutPage(0);
    show.sources = fakeSources();
}
