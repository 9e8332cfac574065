// What the web page shows its watchers (a test, a benchmark, the console) about the show: the
// song position the cue sheet last took, the display timer's seconds and the exit code. Built into the web
// page only; read between frames on the page's one thread.
#include <emscripten.h>

#include "shell/app.h"
#include "show/show_state.h"

extern "C" {

EMSCRIPTEN_KEEPALIVE int qvShowOrder() {
    return show.songOrder;
}

EMSCRIPTEN_KEEPALIVE int qvShowRow() {
    return show.songRow;
}

EMSCRIPTEN_KEEPALIVE double qvShowSeconds() {
    return show.timerSeconds;
}

// The code the program ends with (27 after Escape), as its main returns it.
EMSCRIPTEN_KEEPALIVE int qvExitCode() {
    return app.exitCode;
}
}
