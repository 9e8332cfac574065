#include "show/frame.h"

#include <GL/gl.h>

#include <cmath>
#include <cstdio>
#include <iterator>

#include "player/player.h"
#include "show/gl_state.h"
#include "show/timer.h"
#include "show/boot.h"
#include "show/layout.h"
#include "show/overlays.h"
#include "show/show_state.h"
#include "show/text.h"
#include "show/tunnel.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr float halfPi = static_cast<float>(pi / 2.0);

float readDisplayTimer() {
    // Without a timer the show stands still rather than crash.
    if (!show.timer) return show.timerSeconds;
    updateTimer(show.timer);
    return show.timer->totalSeconds;
}

}  // namespace

const FrameSources realFrameSources = {readDisplayTimer, songPlay, songGetOrder, songGetRow, songGetTime};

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
    show.timerSeconds = show.sources.readTimer();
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
        show.text.layoutClock = show.showClock;
        show.flashOn = 0;
        show.bounceActive = 0;
        show.bounceLevel = 0.0f;
    }
}

void updateBootPhase() {
    if (show.timerSeconds > noiseStartSeconds) show.noiseBarOn = 1;
    if (show.timerSeconds > musicStartSeconds) {
        show.musicStarted = 1;
        show.sources.play(show.song);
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

// The cue sheet keeps what the cues set (which layers are on, the page shown, typing in or
// out) as state that follows the song position, and what is momentary (the flash, the bounce)
// as events of a row. A frame may come after several rows it did not see: a slow display, a
// software GL at a few frames a second, a capture at one frame a second, frames that waited
// while the window was dragged. Each frame therefore compares the set-up in force at the
// position heard now with the one in force at the position of the last frame and applies it
// when it differs, late by less than a frame but never lost; there is nothing to replay row by
// row, since a later set-up of the same kind replaces an earlier one. The flash and the bounce
// belong to their row's moment and are skipped when a frame did not see that row.

// The song position the cues follow, as heard.
struct SongPosition {
    int32_t order;
    int32_t row;
};

constexpr int32_t typeOutRow = 48;
// Order 2 brings the whole scene in: the letterbox group, the tunnel and the emblem.
constexpr int32_t fullSceneOrder = 2;
constexpr int32_t pageCount = static_cast<int32_t>(std::size(pageTable));

// What the page cues leave at a position: an even order types its page in at row 0 (page
// order / 2, wrapping after the table), and the odd order after it types that page out at row
// 48. `cueOrder` and `typingIn` name the cue in force: two positions with the same cue in force
// show the same page in the same way.
struct PageSetup {
    int32_t cueOrder;
    int32_t page;
    uint8_t typingIn;
};

PageSetup pageSetupAt(SongPosition p) {
    const bool odd = p.order % 2 == 1;
    const int32_t typedInAt = odd ? p.order - 1 : p.order;
    const int32_t page = (typedInAt / 2) % pageCount;
    if (odd && p.row >= typeOutRow) return {p.order, page, 0};
    return {typedInAt, page, 1};
}

// Reads the heard position into `p`; false while nothing is heard (the getters give -1 until
// the music's first block reaches the listener). Each getter reads the heard block afresh, and
// the mixing thread moves that block on every 20 ms: an order and a row read apart can come
// from two blocks, and at a pattern's end that pairs the next order with the last row of the
// one before, a position a whole pattern ahead, whose set-up a frame would apply. A row read
// between two readings of the same order belongs to that order.
bool readHeardPosition(SongPosition* p) {
    for (int32_t attempt = 0; attempt < 3; ++attempt) {
        const int32_t order = show.sources.getOrder(show.song);
        const int32_t row = show.sources.getRow(show.song);
        if (show.sources.getOrder(show.song) != order) continue;
        *p = {order, row};
        return order >= 0 && row >= 0;
    }
    return false;
}

void applyPageSetup(const PageSetup& setup) {
    show.pageIndex = setup.page;
    show.pageText = pageTable[setup.page];
    layoutPage(1);
    show.typingIn = setup.typingIn;
}

// The music's start: the tunnel flight begins under the emblem alone. The letterbox group
// goes off here even when F4 put it on over the boot screen.
void setFirstScene() {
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

// Everything on; it overrides what F4 changed since the last set-up.
void setFullScene() {
    show.tunnelOn = 1;
    show.emblemOn = 1;
    show.shadeStripOn = 1;
    show.letterboxOn = 1;
    show.textOn = 1;
    show.tagOn = 1;
}

void runCueSheet() {
    show.songTimeMs = show.sources.getTime(show.song);
    SongPosition heard;
    // Nothing heard yet: the boot screen stays (see endBootPhase). Once the music is heard, a
    // reading of nothing keeps the last position.
    if (!readHeardPosition(&heard)) return;
    const SongPosition last = {show.songOrder, show.songRow};
    // The first position heard is the music's start, whichever row it is: a frame slow enough
    // to miss row 0 must not hold the boot screen or lose the scene's set-up.
    const bool start = last.row < 0;
    if (!start && heard.order == last.order && heard.row == last.row) return;
    // The song going back (after its last order it goes on at order 2) starts a new pass: the
    // set-up in force where it landed is applied again, as the cues of the rows it plays again
    // would apply it, and overrides F4 as they would.
    const bool newPass =
        start || heard.order < last.order || (heard.order == last.order && heard.row < last.row);
    show.songOrder = heard.order;
    show.songRow = heard.row;

    if (newPass || heard.order != last.order) {
        show.lastPatternMs = (show.timerSeconds - show.patternStartSeconds) * 1000.0f;
        show.patternStartSeconds = show.timerSeconds;
    }
    if (start) {
        endBootPhase();
        setFirstScene();
    }
    if (newPass && heard.order == 0) show.loopCount += 1;

    // Set-up.
    if (heard.order >= fullSceneOrder && (newPass || last.order < fullSceneOrder)) setFullScene();
    const PageSetup page = pageSetupAt(heard);
    const PageSetup before = newPass ? PageSetup{-1, -1, 0} : pageSetupAt(last);
    if (page.cueOrder != before.cueOrder || page.typingIn != before.typingIn) applyPageSetup(page);

    // Moments: the flash at the music's start and at row 0 of orders 0 and 2, the bounce on
    // rows 4, 12, ..., 60 from order 1 on; only in a frame that sees their row.
    if (start || (heard.row == 0 && (heard.order == 0 || heard.order == fullSceneOrder))) startFlash();
    if (heard.order > 0 && heard.row % 8 == 4) startBounce();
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
            const int32_t top = show.layout.topBarHeight + show.layout.lineHeight;
            const int32_t bottom = show.layout.bottomBarHeight + show.layout.lineHeight;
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
    const float advance = static_cast<float>(2 * show.layout.debugHalfWidth);
    const float lineStep = static_cast<float>(2 * show.layout.debugHalfHeight);

    glVertexPointer(2, GL_INT, 0, show.layout.debugGlyphQuad);
    glLoadIdentity();
    glBlendFunc(GL_ONE, GL_ONE);
    glColor3f(0.25f, 0.25f, 0.25f);
    glTranslatef(static_cast<float>(show.layout.debugOriginX), static_cast<float>(show.layout.debugOriginY),
                 0.0f);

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
