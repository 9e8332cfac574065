// The show state: the one program-wide record that the frame driver, the hot keys, the
// display and the layers share (window size, scale unit, clocks, music position, current
// page, flash and bounce, clear colour, layer switches, frame-rate statistics), and that holds
// the show's other records: the screen layout, the text state, the member tags, the tunnel's
// sprite field and pictures, the random generator's state, the display's frame timer, the song
// and the sources the frame driver reads. Everything the show keeps from one frame to the
// next is here, so a test starts the show afresh in one line (resetShow); what the layers keep
// beside it are scratch arrays handed to GL (the tunnel's batch, a glyph's coordinates) that
// carry nothing from one frame to the next.
//
// The frame driver writes most fields; the display writes the window size and resets the
// rate extremes (through the frame driver's resetFrameRateExtremes), the hot keys flip the switches they own,
// the screen layout sets scaleUnit; the layers read (only the flash layer clears flashOn itself). Units:
// timer values in seconds (float), the show clock in radians (100 degrees of phase per timer second), song
// time in milliseconds. Main thread only.
#pragma once
#include <cstdint>

#include "show/frame.h"
#include "show/layout.h"
#include "show/overlays.h"
#include "show/text.h"
#include "show/tunnel.h"

struct FrameTimer;
struct Song;

struct ShowState {
    int32_t windowWidth;
    int32_t windowHeight;
    int32_t scaleUnit;  // u = max(2, width / 400), lower where the show would not fit; screen layout
    float timerSeconds;
    float previousSeconds;
    float showClock;         // radians
    float tunnelStartClock;  // show clock at the first order-0 cue
    uint8_t musicStarted;
    // The song position the cues were last applied at (order and row as heard); -1 until
    // the music is heard.
    int32_t songOrder;
    int32_t songRow;
    int32_t loopCount;  // times the song began at order 0 (its start, or going back to it), less one
    int32_t songTimeMs;
    float patternStartSeconds;
    float lastPatternMs;
    int32_t pageIndex;     // index into pageTable
    const char* pageText;  // text laid out by the text layout; the boot text at start
    uint8_t typingIn;
    float flashStartClock;
    uint8_t bounceActive;
    float bounceStartClock;
    float bounceLevel;
    float clearColour[3];
    float fieldOfView;  // degrees; 90 from the start, nothing changes it
    uint8_t textured;   // 1 filled and textured, 0 wireframe (F2)
    int32_t frameCount;
    float fps;
    float fpsSum;
    float fpsAverage;
    float fpsMin;
    float fpsMax;
    // Layer switches, in drawing order.
    uint8_t tunnelOn;
    uint8_t shadeStripOn;
    uint8_t letterboxOn;
    uint8_t textOn;
    uint8_t tagOn;
    uint8_t noiseBarOn;
    uint8_t bootOn;
    uint8_t flashOn;
    uint8_t emblemOn;
    uint8_t debugOn;
    uint8_t screenFilterOn;

    // The show's other records; each unit's header says what its record holds.
    ScreenLayout layout;            // show/layout.h: computed for the window size
    TextState text;                 // show/text.h: the current text's glyphs
    TagState tags;                  // show/overlays.h: the member tag shown
    SpriteField sprites;            // show/tunnel.h: the star field
    TunnelPictures tunnelPictures;  // show/tunnel.h: fitted outlines, the clouds' reduced picture
    uint32_t randomState;           // show/helpers.h: 0xD000D49D at start, never reseeded
    // The current display's frame timer (show/timer.h): initGl creates it, destroyDisplay
    // destroys it; null without a display.
    FrameTimer* timer;
    // The song the show plays, set by the program entry, which loads and frees it; null when
    // it did not load.
    Song* song;
    // Where the frame driver reads the time and the song position (show/frame.h).
    FrameSources sources;
};

extern ShowState show;

// The record as the program starts: the boot screen's switches and colour, the boot text as
// the current page, no display's timer, no song, the program's own frame sources.
ShowState initialShowState();
// Starts the show afresh (a test's set-up): releases the frame timer the show holds and puts
// initialShowState() in its place. The song is left to whoever loaded it.
void resetShow();

// fpsMin before any frame: above every rate a frame can have, so the first one replaces it.
constexpr float fpsMinStart = 32768.0f;
constexpr float noiseStartSeconds = 1.0f;
constexpr float musicStartSeconds = 3.0f;
