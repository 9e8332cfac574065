#!/usr/bin/env python3
"""Records a sound server's sink monitor and notes when each piece arrived.

    record_server.py SOURCE OUT.raw OUT.arrivals

Runs parec on SOURCE (16-bit stereo at 44100 Hz, a short fragment so that pieces arrive soon
after the sink has played them) until it gets SIGTERM or SIGINT. OUT.raw is the raw stream;
OUT.arrivals has one line per piece read, "<monotonic seconds> <bytes so far>", on the same
clock as the program's own reports (CLOCK_MONOTONIC). A line "ready" on standard output says
that the recorder is running and the first bytes have come in.
"""
import os
import signal
import subprocess
import sys
import time


def main():
    source, raw_path, arrivals_path = sys.argv[1:4]
    parec = subprocess.Popen(
        ["parec", "--raw", "--format=s16le", "--rate=44100", "--channels=2", "--latency-msec=5",
         "--device=" + source],
        stdout=subprocess.PIPE, bufsize=0)
    stopping = False

    def stop(*_):
        nonlocal stopping
        stopping = True
        parec.terminate()

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    total = 0
    announced = False
    fd = parec.stdout.fileno()
    with open(raw_path, "wb") as raw, open(arrivals_path, "w") as arrivals:
        while True:
            try:
                piece = os.read(fd, 65536)
            except InterruptedError:
                continue
            now = time.monotonic()
            if not piece:
                break
            raw.write(piece)
            total += len(piece)
            arrivals.write(f"{now:.6f} {total}\n")
            if not announced:
                print("ready", flush=True)
                announced = True
    parec.wait()
    return 0 if total or stopping else 1


if __name__ == "__main__":
    sys.exit(main())
