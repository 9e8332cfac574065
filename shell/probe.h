// What the program lets a watcher of its display read about the show (on the web page: a
// test, a benchmark, the console): the song position the cue sheet last took, the display
// timer's seconds, the layer switches, where the logo is drawn and the exit code. The shell
// hands these getters to the platform (platformSetProbe), whose backend publishes them where
// its system has a place for them and ignores them elsewhere.
//
// Main thread only: the getters read the show state and the app record between frames.
#pragma once
#include <cstdint>

// Hands the platform the show's getters; called once at the start, before anything can end.
void publishProbe();

// The getters, as the platform calls them.
int32_t probeShowOrder();
int32_t probeShowRow();
double probeShowSeconds();
// The layer switches, one bit each in drawing order: tunnel (bit 0), shade strip, letterbox,
// text, tag, noise bar, boot screen, flash, emblem, debug read-out, screen filter (bit 10).
int32_t probeShowLayers();
// The logo's rectangle in the display's pixels (origin top-left, y down): `side` 0 the left
// edge, 1 the top, 2 the width, 3 the height; drawn when the letterbox layer is on.
int32_t probeLogoRect(int32_t side);
// The code the program ends with (27 after Escape), as its main returns it.
int32_t probeExitCode();
