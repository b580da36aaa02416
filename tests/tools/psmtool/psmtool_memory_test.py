#!/usr/bin/python3
"""psmtool's memory on a large file: info --stats, validate and plot read
channel by channel, so that what they hold stays within 64 MiB and one
channel's values however many channels the file has; without that, the
plug-in's knowledge of the file grows with every channel read. import of a CSV
of as many values holds at most 1.5 times them beyond what psmtool holds
doing nothing.

Usage: psmtool_memory_test.py PSMTOOL
"""
import json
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

        # A CSV of as many rows, every channel full: its values are held
        # once, by the plug-in, while the file is written, and briefly a
        # channel or two more.
        csv = os.path.join(tmp, "big.csv")
        lines = open(small, "rb").read().split(b"\n", 1)
        with open(csv, "wb") as f:
            f.write(lines[0] + b"\n")
            for _ in range(ROWS // 1000):
                f.write(lines[1])
        idle = peak_of([TOOL, "--version"])
        back = os.path.join(tmp, "back.psm")
        r, peak = run_with_peak([TOOL, "import", csv, "-o", back])
        listing = json.loads(subprocess.run([TOOL, "info", "--json", back], check=True,
                                            capture_output=True).stdout)
        values = 8 * sum(c["values"] for g in listing["groups"] for c in g["channels"])
        limit = idle + values * 3 // 2
        ok = r.returncode == 0 and peak <= limit
        failed |= not ok
        print(f"{'ok ' if ok else 'FAIL'} import: status {r.returncode}, peak {peak >> 20} MiB, "
              f"limit {limit >> 20} MiB (idle {idle >> 20} MiB + 1.5 x {values >> 20} MiB) "
              f"{r.stderr.decode()[-300:]}")
        return 1 if failed else 0


def run_with_peak(args):
    """Runs args in a child of its own, so that its peak is its alone."""
    code = ("import resource, subprocess, sys; r = subprocess.run(sys.argv[1:], "
            "stdout=subprocess.DEVNULL, stderr=subprocess.PIPE); "
            "sys.stderr.buffer.write(r.stderr); "
            "print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss); sys.exit(r.returncode)")
    r = subprocess.run([sys.executable, "-c", code, *args], capture_output=True)
    return r, int(r.stdout.decode().strip() or 0) * 1024


def peak_of(args):
    return run_with_peak(args)[1]


if __name__ == "__main__":
    sys.exit(main())
