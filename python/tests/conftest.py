"""Shared helpers of the package's tests: the bundled examples, the C++
client's reading of a file (psm_py_reference), and bit-for-bit comparison."""

import json
import os
import pathlib
import subprocess

import numpy as np
import pytest

EXAMPLES = pathlib.Path(os.environ.get("PSM_EXAMPLES", pathlib.Path(__file__).parents[2] / "examples"))


def reference(path, display_x=False):
    """What the C++ client reads from ``path``: root, groups, channels and
    values as bit patterns."""
    command = [os.environ["PSM_REFERENCE"], os.fspath(path)]
    if display_x:
        command.append("--display-x")
    done = subprocess.run(command, check=True, capture_output=True, text=True)
    return json.loads(done.stdout)


def bits(values):
    """The bit patterns of float64 values, for comparisons in which NaN and
    -0.0 count."""
    return np.ascontiguousarray(values, dtype=np.float64).view(np.uint64)


def reference_bits(hex_values):
    return np.array([int(h, 16) for h in hex_values], dtype=np.uint64)


@pytest.fixture
def examples():
    return sorted(EXAMPLES.glob("*.psm"))
