"""Many measurement files as one ``dask.dataframe``: one partition per
(file, group), read where the partition is computed. On a
``dask.distributed`` cluster every worker loads the plug-in itself."""

import glob as _glob
import os

import dask
import dask.dataframe as dd
import numpy as np
import pandas as pd

from . import _file


def _paths(paths):
    if isinstance(paths, (str, os.PathLike)):
        text = os.fspath(paths)
        found = sorted(_glob.glob(text))
        if not found and not _glob.has_magic(text):
            found = [text]
        if not found:
            raise FileNotFoundError(f"no file matches {text!r}")
        return found
    found = [os.fspath(p) for p in paths]
    if not found:
        raise ValueError("no files given")
    return found


def _selected_groups(f, group):
    if group is None:
        return list(f.groups)
    if isinstance(group, int):
        return [f.groups[group]]
    chosen = [g for g in f.groups if g.name == group]
    if not chosen:
        raise ValueError(f"{f.path}: no group {group!r}")
    return chosen


def _waveform_names(g):
    return [c.name for c in g.channels if c.has_waveform]


def _partition(path, group_index, channels, time):
    """The frame of one (file, group): file, group, the time, the channels."""
    with _file.open(path) as f:
        g = f.groups[group_index]
        frame = g.to_pandas(time, channels=channels)
    out = pd.DataFrame({"file": path, "group": g.name}, index=pd.RangeIndex(len(frame)))
    if time is not None:
        out["time"] = frame.index.to_numpy()
    for name in channels:
        out[name] = frame[name].to_numpy()
    return out


def _meta(channels, time):
    columns = {"file": pd.Series(dtype=object), "group": pd.Series(dtype=object)}
    if time == "relative":
        columns["time"] = pd.Series(dtype=np.float64)
    elif time == "absolute":
        columns["time"] = pd.Series(dtype="datetime64[ns]")
    for name in channels:
        columns[name] = pd.Series(dtype=np.float64)
    return pd.DataFrame(columns)


def read(paths, group=None, channels=None, time="relative"):
    """A ``dask.dataframe`` of many files (a list of paths or a glob), one
    partition per (file, group) of the selected ``group`` (a name, an index,
    or None for all); columns ``file``, ``group``, ``time`` (not with
    ``time=None``), then the channels. The channels come from the first
    file; a group whose channels differ is refused naming its file, unless
    ``channels`` names a set that every group holds."""
    if time not in ("relative", "absolute", None):
        raise ValueError(f"time must be 'relative', 'absolute' or None, not {time!r}")
    files = _paths(paths)
    parts = []
    wanted = None if channels is None else list(channels)
    for path in files:
        with _file.open(path) as f:
            for g in _selected_groups(f, group):
                names = _waveform_names(g)
                if wanted is None:
                    wanted = names
                if channels is None and names != wanted:
                    raise ValueError(
                        f"{path}: group {g.name!r} has the channels {names}, "
                        f"the first file {wanted}; select common ones with channels=")
                missing = [n for n in wanted if n not in names]
                if missing:
                    raise ValueError(f"{path}: group {g.name!r} has no channel {missing[0]!r}")
                parts.append((path, g.index))
    meta = _meta(wanted, time)
    delayed = [dask.delayed(_partition)(path, g, wanted, time) for path, g in parts]
    return dd.from_delayed(delayed, meta=meta, verify_meta=False)
