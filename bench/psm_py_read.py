#!/usr/bin/python3
"""Reads a measurement file with psm.read (every group as a DataFrame) and
prints the number of values, the checksum psm_read prints (the sum of the bit
patterns of the values that are numbers), the seconds psm.read took and the
process's peak resident memory up to its end (interpreter, numpy and pandas
included; the checksum is taken afterwards). Run with Debian's interpreter and the built
package on PYTHONPATH:

    PYTHONPATH=build/python bench/psm_py_read.py FILE
"""

import resource
import sys
import time

import numpy as np

import psm


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: psm_py_read.py FILE")
    started = time.perf_counter()
    frames = psm.read(sys.argv[1])
    seconds = time.perf_counter() - started
    peak = resource.getrusage(resource.RUSAGE_SELF).ru_maxrss / 1024
    values = 0
    checksum = 0
    for frame in frames.values():
        for name in frame.columns:
            column = frame[name].to_numpy()
            values += column.size
            numbers = column[~np.isnan(column)]
            checksum = (checksum + int(numbers.view(np.uint64).sum(dtype=np.uint64))) % 2**64
    print(f"values {values} checksum {checksum:016x} read {seconds:.3f} s peak {peak:.0f} MiB")


if __name__ == "__main__":
    main()
