// songPlay and songStop: a song's playback on the platform's wave-out device, through the
// audio output that fills its blocks from the song.
#include "audio/output.h"
#include "player/player.h"
#include "player/song.h"

namespace {

// The song whose output plays on the sound device: one device per process, so one song at a
// time (main thread only).
Song* songOnDevice = nullptr;

}  // namespace

bool songPlay(Song* song) {
    if (!song) return false;
    if (songOnDevice && songOnDevice != song) songStop(songOnDevice);
    songStop(song);
    if (!streamCallbacksComplete()) return false;
    if (!playbackReset(song)) return false;
    song->stopPlayback = songStop;
    songOnDevice = song;
    return outputStart(&song->output);
}

bool songStop(Song* song) {
    if (!song) return false;
    // Waits for the worker to leave the block it may be filling before anything is released.
    outputStop(&song->output);
    playbackRelease(song);
    if (songOnDevice == song) songOnDevice = nullptr;
    return true;
}
