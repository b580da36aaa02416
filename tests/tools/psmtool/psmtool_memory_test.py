#!/usr/bin/python3
"""psmtool's memory on a large file: info --stats, validate and plot read
channel by channel, so that what they hold stays within 64 MiB and one
channel's values however many channels the file has; without that, the
plug-in's knowledge of the file grows with every channel read.

Usage: psmtool_memory_test.py PSMTOOL
"""
import os
import resource
import subprocess
import sys
import tempfile

TOOL = sys.argv[1]
ROWS = 3_000_000
CHANNELS = 8


def main():
    with tempfile.TemporaryDirectory(prefix="psmtool_memory_") as tmp:
        small = os.path.join(tmp, "small.csv")
        with open(small, "w") as f:
            f.write(",".join(f"c{i}" for i in range(CHANNELS)) + "\n")
            for r in range(1000):
                f.write(",".join(str(r * (i + 1) % 977) for i in range(CHANNELS)) + "\n")
        seed = os.path.join(tmp, "seed.psm")
        subprocess.run([TOOL, "import", small, "-o", seed], check=True, capture_output=True)
        # The seed's data lines repeated: a large file of the same form.
        text = open(seed, "rb").read()
        head, _, data = text.partition(b"X_Value")
        heading, _, rows = data.partition(b"\r\n")
        first, _, rest = rows.partition(b"\r\n")
        plain = first.rsplit(b"\t", 1)[0] + b"\t"
        head = head.replace(b"\t1000\t", b"\t%d\t" % ROWS)
        big = os.path.join(tmp, "big.psm")
        with open(big, "wb") as f:
            f.write(head + b"X_Value" + heading + b"\r\n" + first + b"\r\n" + rest)
            body = plain + b"\r\n" + rest
            for _ in range(ROWS // 1000 - 1):
                f.write(body)
        size = os.path.getsize(big)
        channel = ROWS * 8
        limit = (64 << 20) + channel
        print(f"file {size >> 20} MiB, one channel {channel >> 20} MiB, limit {limit >> 20} MiB")
        failed = False
        for args in (["info", "--stats", big], ["validate", big], ["plot", big, "-o", "-"]):
            before = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
            r = subprocess.run([TOOL, *args], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss * 1024
            ok = r.returncode == 0 and peak <= limit
            failed |= not ok
            note = "" if peak > before * 1024 else " (not above an earlier run)"
            print(f"{'ok ' if ok else 'FAIL'} {args[0]}: status {r.returncode}, "
                  f"peak {peak >> 20} MiB{note} {r.stderr.decode()[-300:]}")
        return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
