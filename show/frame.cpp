#include "show/frame.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>

#include "player/player.h"
#include "shell/display.h"
#include "shell/gl_state.h"
#include "shell/timer.h"
#include "show/boot.h"
#include "show/layout.h"
#include "show/overlays.h"
#include "show/show_state.h"
#include "show/text.h"
#include "show/tunnel.h"

Song* showSong = nullptr;

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr float halfPi = static_cast<float>(pi / 2.0);

float readDisplayTimer() {
    // Without a timer the show stands still rather than crash.
    if (!displayTimer) return show.timerSeconds;
    updateTimer(displayTimer);
    return displayTimer->totalSeconds;
}

}  // namespace

const FrameSources realFrameSources = {readDisplayTimer, songPlay, songGetOrder, songGetRow, songGetTime};
FrameSources frameSources = realFrameSources;

void startFlash() {
    show.flashOn = 1;
    show.flashStartClock = show.showClock;
}

void startBounce() {
    show.bounceActive = 1;
    show.bounceStartClock = show.showClock;
}

void resetFrameRateExtremes() {
    show.fpsMin = fpsMinStart;
    show.fpsMax = 0.0f;
}

void resetFrameStatistics() {
    show.fpsSum = 0.0f;
    show.frameCount = 0;
    resetFrameRateExtremes();
}

namespace {

void updateTiming() {
    show.frameCount += 1;
    show.previousSeconds = show.timerSeconds;
    show.timerSeconds = frameSources.readTimer();
    show.showClock = static_cast<float>(static_cast<double>(show.timerSeconds) * 100.0 * pi / 180.0);

    float fps = 1.0f / (show.timerSeconds - show.previousSeconds);
    // Negative after a new display's timer, infinite for two equal readings, absurd for a
    // frame under a millisecond: none of them is a rate worth keeping.
    if (!(fps >= 0.0f && fps <= 1000.0f)) fps = 0.0f;
    show.fps = fps;
    show.fpsSum += fps;
    show.fpsAverage = show.fpsSum / static_cast<float>(show.frameCount);
    if (fps < show.fpsMin) show.fpsMin = fps;
    if (fps > show.fpsMax) show.fpsMax = fps;

    // A new display's timer starts from zero again. The text was laid out against the old
    // clock, and a running flash or bounce measures from it: left alone, the page would wait
    // as long as the show had run before typing in again, and the fades would swing for as
    // long. The page replays from now; the fades are over.
    if (show.timerSeconds < show.previousSeconds) {
        text.layoutClock = show.showClock;
        show.flashOn = 0;
        show.bounceActive = 0;
        show.bounceLevel = 0.0f;
    }
}

void updateBootPhase() {
    if (show.timerSeconds > noiseStartSeconds) show.noiseBarOn = 1;
    if (show.timerSeconds > musicStartSeconds) {
        show.musicStarted = 1;
        frameSources.play(showSong);
        show.patternStartSeconds = show.timerSeconds;
    }
}

// The boot screen stays, noise bars and all, from the music's start until its first row is
// heard, so that the first cue's flash follows it directly and lands on the first beat. With
// no sound to wait for (no song, no device) that is the frame that started the music.
void endBootPhase() {
    show.bootOn = 0;
    show.noiseBarOn = 0;
}

void startPage(int32_t index) {
    show.pageIndex = index;
    show.pageText = pageTable[index];
    layoutPage(1);
    show.typingIn = 1;
}

void runCueSheet() {
    show.songTimeMs = frameSources.getTime(showSong);
    const int32_t previousRow = show.songRow;
    int32_t row = frameSources.getRow(showSong);
    // The getters give row -1 until the music's first block is heard. The first row heard is
    // the music's start, whichever row it is: a frame slow enough to miss all of row 0 must
    // not hold the boot screen for a whole pattern and lose the scene's set-up.
    const bool start = previousRow < 0 && row >= 0;
    // A display too slow to see every row skips cues rather than firing them late: a row
    // more than one ahead is not taken until the song falls back to one we can follow.
    if (!start && row > previousRow + 1) row = previousRow;
    show.songRow = row;
    if (row == previousRow) return;
    if (start) endBootPhase();
    const bool rowZero = row == 0 || start;

    if (rowZero) {
        show.lastPatternMs = (show.timerSeconds - show.patternStartSeconds) * 1000.0f;
        show.patternStartSeconds = show.timerSeconds;
        // The order is read only here; the bounce and row-48 cues use it all pattern long.
        show.songOrder = frameSources.getOrder(showSong);
    }

    if (show.songOrder > 0 && row % 8 == 4) startBounce();

    if (rowZero) {
        if (show.songOrder == 0) {
            show.loopCount += 1;
            startFlash();
            if (show.loopCount == 0) {
                // The scene's first set-up: the tunnel flight begins under the emblem alone.
                show.tunnelStartClock = show.showClock;
                show.tunnelOn = 1;
                show.emblemOn = 1;
                show.shadeStripOn = 0;
                show.letterboxOn = 0;
                show.textOn = 0;
                show.tagOn = 0;
                show.clearColour[0] = 0.0f;
                show.clearColour[1] = 0.0f;
                show.clearColour[2] = 0.09375f;
            }
        }
        if (show.songOrder == 2) {
            show.tunnelOn = 1;
            show.emblemOn = 1;
            show.shadeStripOn = 1;
            show.letterboxOn = 1;
            show.textOn = 1;
            show.tagOn = 1;
            startFlash();
        }
        if (show.songOrder % 2 == 0) startPage((show.songOrder / 2) % 7);
    } else if (show.songOrder % 2 == 1 && row == 48) {
        layoutPage(1);
        show.typingIn = 0;
    }
}

void updateBounce() {
    const float x = (show.showClock - show.bounceStartClock) * 2.0f;
    show.bounceLevel = 1.0f - std::sin(x);
    if (x > halfPi) {
        show.bounceLevel = 0.0f;
        show.bounceActive = 0;
    }
}

}  // namespace

void advanceShow() {
    updateTiming();
    if (!show.musicStarted) updateBootPhase();
    if (show.musicStarted) runCueSheet();
    if (show.bounceActive) updateBounce();
}

void drawLayers() {
    glClearColor(show.clearColour[0], show.clearColour[1], show.clearColour[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    // The tunnel fogs its sprites' colours itself, and every other layer lies at eye depth 0,
    // which the fog leaves as it is: GL's per-pixel fog would change no pixel and only cost
    // time, most of all in the full-window quads. It is on again between frames.
    glDisable(GL_FOG);

    setPerspective(show.windowWidth, show.windowHeight);
    if (show.tunnelOn) {
        // The letterbox's bars and lines are opaque and drawn over the tunnel, so the tunnel
        // need only fill the rows between them. Drawn as outlines (F2) they hide nothing.
        const bool behindBars = show.letterboxOn && show.textured;
        if (behindBars) {
            const int32_t top = layout.topBarHeight + layout.lineHeight;
            const int32_t bottom = layout.bottomBarHeight + layout.lineHeight;
            glEnable(GL_SCISSOR_TEST);
            // GL counts scissor rows from the bottom of the window.
            const int32_t between = show.windowHeight - top - bottom;
            glScissor(0, bottom, show.windowWidth, between > 0 ? between : 0);
        }
        drawTunnelLayer();
        if (behindBars) glDisable(GL_SCISSOR_TEST);
    }

    setOrtho(show.windowWidth, show.windowHeight);
    if (show.textured) glBindTexture(GL_TEXTURE_2D, atlasA);
    if (show.shadeStripOn) drawShadeStripLayer();
    if (show.letterboxOn) drawLetterboxLayer();
    if (show.textOn) drawTextLayer();
    if (show.tagOn) drawTagLayer();
    if (show.noiseBarOn) drawNoiseBarLayer();
    if (show.bootOn) drawBootLayer();
    if (show.flashOn) drawFlashLayer();
    if (show.emblemOn) drawEmblemLayer();
    if (show.debugOn) drawDebugLayer();
    if (show.screenFilterOn) drawScreenFilterLayer();
    glEnable(GL_FOG);
}

void drawFrame() {
    advanceShow();
    drawLayers();
}

// The read-out: thirteen framed lines of 17 characters at minimum width, joined by carriage
// returns. The frame character 127 is a hatched block in the small font.
// clang-format off
#define FRAME "\x7f"
#define CR "\r"
static const char debugFormat[] =
    FRAME FRAME FRAME FRAME FRAME " DEBUG " FRAME FRAME FRAME FRAME FRAME CR
    FRAME " width=%-4d    " FRAME CR
    FRAME " height=%-4d   " FRAME CR
    FRAME " 2d ratio=%-3d  " FRAME CR
    FRAME " fps=%-05.1f     " FRAME CR
    FRAME " average=%-05.1f " FRAME CR
    FRAME " fps min=%-05.1f " FRAME CR
    FRAME " fps max=%-05.1f " FRAME CR
    FRAME " music=%02d-%02d   " FRAME CR
    FRAME " timer=%-07.3f " FRAME CR
    FRAME " ord=%-07.3f   " FRAME CR
    FRAME " loop=%-4d     " FRAME CR
    FRAME FRAME FRAME FRAME FRAME FRAME FRAME FRAME FRAME FRAME FRAME FRAME FRAME FRAME FRAME FRAME FRAME;
#undef FRAME
#undef CR
// clang-format on

int32_t formatDebugText(char* buffer) {
    // The read-out's format keeps its zero flags beside the minus flags; the standard says the
    // zero is then ignored, which is exactly the output wanted, so the warning says nothing new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
    const int written = std::snprintf(
        buffer, debugTextCapacity, debugFormat, show.windowWidth, show.windowHeight, show.scaleUnit,
        static_cast<double>(show.fps), static_cast<double>(show.fpsAverage), static_cast<double>(show.fpsMin),
        static_cast<double>(show.fpsMax), show.songOrder, show.songRow, show.songTimeMs * 0.001,
        static_cast<double>(show.lastPatternMs) * 0.001, show.loopCount);
#pragma GCC diagnostic pop
    if (written < 0) {
        buffer[0] = 0;
        return 0;
    }
    return written < debugTextCapacity ? written : debugTextCapacity - 1;
}

void drawDebugLayer() {
    char buffer[debugTextCapacity];
    const int32_t length = formatDebugText(buffer);
    const float advance = static_cast<float>(2 * layout.debugHalfWidth);
    const float lineStep = static_cast<float>(2 * layout.debugHalfHeight);

    glVertexPointer(2, GL_INT, 0, layout.debugGlyphQuad);
    glLoadIdentity();
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(0.25f, 0.25f, 0.25f);
    glTranslatef(static_cast<float>(layout.debugOriginX), static_cast<float>(layout.debugOriginY), 0.0f);

    int32_t column = 0;
    for (int32_t i = 0; i < length; ++i) {
        const int32_t code = static_cast<uint8_t>(buffer[i]);
        column += 1;
        if (code == 13) {
            // Back to the start of the line and one line down; the return itself advanced too.
            glTranslatef(-static_cast<float>(column) * advance, lineStep, 0.0f);
            column = 0;
        }
        glTranslatef(advance, 0.0f, 0.0f);
        if (code <= 32) continue;
        float coords[8];
        smallFontTexCoords(code, coords);
        glTexCoordPointer(2, GL_FLOAT, 0, coords);
        glDrawArrays(GL_QUADS, 0, 4);
    }
}
