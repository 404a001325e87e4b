# SPDX-License-Identifier: MIT
# Timing what the desktop benchmarks wait for: a file that appears, or a shot's complete file.
import os
import sys
import time


def wait_for(done, start, limit=10):
    """Milliseconds from `start` until `done()` holds; ends the benchmark after `limit` s."""
    while time.monotonic() - start < limit:
        if done():
            return (time.monotonic() - start) * 1000
        time.sleep(0.0005)
    sys.exit("nothing came")


def time_to_file(shots, expected, start_shot):
    """Milliseconds from `start_shot()` until a new file of `expected` bytes is in `shots`,
    which is then removed."""
    listed = lambda: set(os.listdir(shots)) if os.path.isdir(shots) else set()
    before = listed()

    def complete():
        for name in listed() - before:
            path = os.path.join(shots, name)
            if os.path.getsize(path) == expected:
                os.remove(path)
                return True
        return False

    start = time.monotonic()
    start_shot()
    return wait_for(complete, start)
