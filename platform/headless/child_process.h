// Child processes fed through a pipe: a program started with an argument vector (never a
// shell line, so names and paths given by the user pass through as they are) whose standard
// input is the write end the caller keeps.
//
// The child runs in a process group of its own, so a Ctrl+C at the terminal reaches only the
// caller, which decides how the child ends (an encoder given the end of its input finishes
// its file). Writes to a child that has gone fail with EPIPE rather than kill the caller
// (SIGPIPE is ignored once a child has been started). Called from one thread (the capture's
// main thread); the bytes handed over are written by a writer thread of the child's own.
#pragma once
#include <cstddef>
#include <cstdint>

struct PlatformChild;

// Starts argv[0] (looked up in PATH when it has no slash) with `argv` (null-terminated).
// Null on failure, with the reason in `reason`; `notFound` is set when the program does not
// exist.
PlatformChild* platformStartChild(const char* const* argv, bool* notFound, char* reason, size_t reasonSize);
// Hands `size` bytes to the writer thread, which writes them all to the child's standard
// input, and returns once the previous hand-over is written: the caller makes its next
// bytes while these go down the pipe. The bytes must stay as they are until the next call
// here, platformWaitChildWrites or platformFinishChild. False when an earlier write failed
// (the child no longer reads: it ended or failed).
bool platformQueueChildWrite(PlatformChild* child, const void* bytes, size_t size);
// Waits until everything handed over is written; false when a write failed.
bool platformWaitChildWrites(PlatformChild* child);
// Writes what is still handed over, closes the child's input, waits for it to end and
// releases the record. Returns its exit status, or 128 + the signal that ended it, or -1
// when it could not be waited for.
int32_t platformFinishChild(PlatformChild* child);
