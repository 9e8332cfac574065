// The song object's calls: the registered stream callbacks and their wrappers, songLoad and
// songFree. The position getters live with the position log beside the block fill.
#include "player/song.h"

#include <new>

#include "platform/memory.h"

Instrument emptyInstrument;
Sample emptySample;

namespace {

// One set for the whole program (the application registers it once, before loading): all
// five present or all five null.
struct StreamCallbacks {
    StreamOpenCallback open;
    StreamCloseCallback close;
    StreamReadCallback read;
    StreamSeekCallback seek;
    StreamTellCallback tell;
};

StreamCallbacks streamCallbacks;

}  // namespace

void setStreamCallbacks(StreamOpenCallback open, StreamCloseCallback close, StreamReadCallback read,
                        StreamSeekCallback seek, StreamTellCallback tell) {
    if (open && close && read && seek && tell) {
        streamCallbacks = {open, close, read, seek, tell};
    } else {
        streamCallbacks = {};
    }
}

bool streamCallbacksComplete() {
    return streamCallbacks.open != nullptr;
}

StreamHandle* streamOpen(const void* name) {
    // Without a registered set there is nothing to read from: the open fails.
    if (!streamCallbacksComplete()) return nullptr;
    StreamHandle* handle = static_cast<StreamHandle*>(platformAllocZeroed(sizeof(StreamHandle)));
    if (!handle) return nullptr;
    handle->stream = streamCallbacks.open(name);
    if (!handle->stream) {
        platformFree(handle);
        return nullptr;
    }
    return handle;
}

void streamClose(StreamHandle* handle) {
    if (!handle) return;
    if (streamCallbacks.close) streamCallbacks.close(handle->stream);
    platformFree(handle);
}

int32_t streamRead(void* destination, int32_t byteCount, StreamHandle* handle) {
    if (!handle || !streamCallbacks.read) return 0;
    return streamCallbacks.read(destination, byteCount, handle->stream);
}

void streamSeek(StreamHandle* handle, int32_t offset, uint8_t origin) {
    if (!handle || !streamCallbacks.seek) return;
    streamCallbacks.seek(handle->stream, offset, origin);
}

int32_t streamTell(StreamHandle* handle) {
    if (!handle || !streamCallbacks.tell) return 0;
    return streamCallbacks.tell(handle->stream);
}

Song* songLoad(const void* name, SampleLoader sampleLoader) {
    void* memory = platformAllocZeroed(sizeof(Song));
    if (!memory) return nullptr;
    Song* song = new (memory) Song();  // zero-filled, its atomics made

    StreamHandle* stream = streamOpen(name);
    if (!stream) {
        platformFree(song);
        return nullptr;
    }
    song->sampleLoader = sampleLoader;
    bool loaded = loadExtendedModule(song, stream);
    streamClose(stream);
    if (!loaded) {
        songFree(song);
        return nullptr;
    }
    return song;
}

bool songFree(Song* song) {
    if (!song) return false;
    // The mixing thread may be reading this song's samples: end its playback (the stop waits
    // for the thread to leave the block it is filling) before anything is released. Another
    // song that plays meanwhile (this one failed to load, say) plays on.
    if (song->stopPlayback)
        song->stopPlayback(song);
    else
        playbackRelease(song);
    if (song->instruments) {
        for (int32_t i = 0; i < song->instrumentCount; ++i) {
            Instrument& instrument = song->instruments[i];
            for (int32_t s = 0; s < instrument.sampleCount && s < 16; ++s) {
                Sample* sample = instrument.samples[s];
                if (!sample || sample == &emptySample) continue;
                platformFree(sample->data);
                platformFree(sample);
            }
        }
        platformFree(song->instruments);
    }
    if (song->patterns) {
        for (int32_t p = 0; p < song->patternCount; ++p) platformFree(song->patterns[p].cells);
        platformFree(song->patterns);
    }
    platformFree(song);
    return true;
}
