// The wave-out device: one looping ring of 16-bit PCM handed over once, and a play position.
//
// Model: the caller owns a ring buffer and hands it to the device once with
// platformWaveStartLoop; from then on the device plays it round and round for ever and
// reports how many bytes it has played in all (a 32-bit count that wraps). The caller
// refills the parts of the ring the device has left behind and says which (platformWaveWritten).
// No callback reaches the caller.
// Opened and closed on the main thread; the position is polled from the mixing thread, which
// also closes a device whose position keeps failing and opens the default one afresh (while
// the main thread makes no wave-out call).
#pragma once
#include <cstdint>

struct PlatformWaveOut;

// Opens the default output for `rate` frames per second, `channels` interleaved channels of
// signed 16-bit little-endian samples. Null when there is no device.
PlatformWaveOut* platformWaveOpen(int32_t rate, int32_t channels);
// Starts playing `bytes` bytes at `ring` in an endless loop. The ring must stay alive (and
// may be rewritten behind the play position) until platformWaveReset or platformWaveClose.
bool platformWaveStartLoop(PlatformWaveOut* device, const void* ring, uint32_t bytes);
// Bytes played since the loop started, modulo 2^32, into `bytes`: what has reached the
// listener, not what the device has merely taken into buffers of its own (so a block at or
// past this position may still be read). It stays 0 until the first frame is heard and never
// goes back while the loop plays (a system's count that starts again, as a Windows stream
// moved to a new device may, is taken by the caller as a restart). False, with `bytes`
// untouched, when the device could not tell (a failed query is not position 0).
bool platformWavePosition(PlatformWaveOut* device, uint32_t* bytes);
// Tells the device that the caller has rewritten `bytes` bytes of the ring at byte `offset`
// (behind the play position). A device that reads the ring in place has nothing to do; one
// that plays a copy of its own (the web page's audio thread, which cannot see the program's
// memory) takes the new bytes over.
void platformWaveWritten(PlatformWaveOut* device, const void* ring, uint32_t offset, uint32_t bytes);
// Stops playback at once and rewinds the position to 0; the ring is no longer read.
void platformWaveReset(PlatformWaveOut* device);
// Closes the device (resetting it first); null does nothing.
void platformWaveClose(PlatformWaveOut* device);
