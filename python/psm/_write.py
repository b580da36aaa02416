"""Writing DataFrames as a measurement file through the plug-in."""

import os

import numpy as np
import pandas as pd

from . import _psm
from . import _time
from .errors import Error

# Steps of an index that differ from the first by less than this part of it
# are taken as equal: an index made as k * step carries rounding. Delta_X
# must give every X value of the index to within the smaller part.
_STEP_TOLERANCE = 1e-6
_FIT_TOLERANCE = 1e-9


def _uniform(frame_name, values, index):
    """X0 and Delta_X of a uniform index (``values`` as float64, ``index``
    as given, for the message); ValueError naming the first irregular step.
    Delta_X is the shortest decimal that gives every X value to within a
    billionth of a step: an index made as X0 + k * step carries rounding."""
    if len(values) == 0:
        return 0.0, 1.0
    if len(values) == 1:
        return float(values[0]), 1.0

    def refuse(k):
        raise ValueError(
            f"{frame_name}: the index is not uniform: step {k + 1} goes from {index[k]} "
            f"to {index[k + 1]}, the first step is {steps[0]!r}")

    steps = np.diff(values)
    if not (np.isfinite(steps[0]) and steps[0] != 0):
        refuse(0)
    bad = np.nonzero(~(np.abs(steps - steps[0]) <= _STEP_TOLERANCE * abs(steps[0])))[0]
    if len(bad):
        refuse(int(bad[0]))
    k = np.arange(len(values), dtype=np.float64)
    mean = (values[-1] - values[0]) / (len(values) - 1)
    for digits in range(1, 18):
        step = float(f"{mean:.{digits}g}")
        off = np.abs(values[0] + k * step - values)
        if off.max() <= _FIT_TOLERANCE * abs(step):
            return float(values[0]), step
    refuse(max(0, int(np.argmax(off > _FIT_TOLERANCE * abs(mean))) - 1))


def _axis(name, frame, x0, dx):
    """X0, Delta_X and the start date that the frame's index gives."""
    index = frame.index
    if isinstance(index, pd.DatetimeIndex):
        if index.tz is not None:
            index = index.tz_localize(None)
        ns = index.asi8
        offsets = (ns - ns[0]).astype(np.float64) if len(ns) else ns.astype(np.float64)
        _, step = _uniform(name, offsets, index)
        start = index[0] if len(index) else None
        return (0.0 if x0 is None else x0), (step / 1e9 if dx is None else dx), start
    if not pd.api.types.is_numeric_dtype(index.dtype):
        raise ValueError(f"{name}: the index must be numeric or a DatetimeIndex, not {index.dtype}")
    first, step = _uniform(name, np.asarray(index, dtype=np.float64), index)
    return (first if x0 is None else x0), (step if dx is None else dx), None


def _unit(units, column, attrs):
    if isinstance(units, str):
        return units
    if units is None:
        units = attrs.get("units", {})
    return str(units.get(column, ""))


def _group_plan(name, frame, units, x_unit, dx, x0, date):
    if not isinstance(frame, pd.DataFrame):
        raise TypeError(f"group {name!r}: a DataFrame is needed, not {type(frame).__name__}")
    gx0, gdx, start = _axis(f"group {name!r}", frame, x0, dx)
    start_fields = _time.from_datetime(start if start is not None else date)
    x_name = frame.index.name if isinstance(frame.index.name, str) else "Time"
    channels = []
    for column in frame.columns:
        series = frame[column]
        if not pd.api.types.is_numeric_dtype(series.dtype):
            raise TypeError(f"group {name!r}: column {column!r} is not numeric ({series.dtype})")
        channels.append({
            "name": str(column),
            "unit": _unit(units, column, frame.attrs),
            "x_name": "Time" if isinstance(frame.index, pd.DatetimeIndex) else x_name,
            "x_unit": x_unit,
            "x0": gx0,
            "dx": gdx,
            "start_time": start_fields,
            "values": np.ascontiguousarray(series.to_numpy(dtype=np.float64, na_value=np.nan)),
        })
    return {"name": str(name), "channels": channels}, start


def write(path, data, *, units=None, x_unit="s", dx=None, x0=None, date=None,
          description="", author="", separator="tab", multi_headings=True):
    """Writes ``data`` (a DataFrame: one group named after the file; or a
    dict of group name to DataFrame) as a new measurement file through the
    plug-in. A uniform numeric index gives X0 and Delta_X, a DatetimeIndex
    the date, X0 and Delta_X (``x0`` and ``dx`` take precedence); a
    non-uniform index is refused. ``units``: one unit for every channel or a
    dict by column (default: ``DataFrame.attrs["units"]``). ``separator``:
    "tab" or "comma". A failed write keeps an existing file."""
    path = os.fspath(path)
    if separator not in ("tab", "comma"):
        raise ValueError(f"separator must be 'tab' or 'comma', not {separator!r}")
    if isinstance(data, pd.DataFrame):
        stem = os.path.splitext(os.path.basename(path))[0]
        data = {stem: data}
    if not isinstance(data, dict) or not data:
        raise TypeError("data must be a DataFrame or a non-empty dict of name to DataFrame")
    groups = []
    first_start = None
    for name, frame in data.items():
        plan, start = _group_plan(name, frame, units, x_unit, dx, x0, date)
        groups.append(plan)
        if first_start is None:
            first_start = start
    file_date = date if date is not None else first_start
    plan = {
        "description": description,
        "author": author,
        "date": _time.from_datetime(file_date),
        "groups": groups,
    }
    try:
        _psm.create(path, plan, separator == "comma", bool(multi_headings))
    except Error as error:
        error.path = path
        raise
