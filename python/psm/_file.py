"""Files, groups and channels read through the plug-in."""

import builtins
import os

import numpy as np

from . import _psm
from . import _time
from .errors import FormatError

_TIME_KINDS = ("relative", "absolute", None)


def _first_line(path):
    try:
        with builtins.open(path, "rb") as f:
            line = f.readline(200)
    except OSError:
        return None
    return line.decode("utf-8", "replace").rstrip("\r\n").rstrip("\t")


def _refusal(error, path):
    """The plug-in's refusal with the file named and, where the plug-in gives
    no text, what the host sees in the file."""
    message = error.message
    if not message:
        first = _first_line(path)
        if first is not None and not first.startswith("Plimsor Measurement"):
            message = f"not a measurement file: the first line is '{first}'"
        else:
            message = "the plug-in refused the file"
    return FormatError(error.code, message, path)


def _item(items, key, owner, kind):
    """The first of ``items`` named ``key``, or the one at index ``key``."""
    if not isinstance(key, str):
        return items[key]
    for item in items:
        if item.name == key:
            return item
    names = ", ".join(item.name for item in items)
    raise KeyError(f"{owner} has no {kind} {key!r} ({kind}s: {names})")


class Channel:
    """One channel: its properties, and its values as ``numpy.float64``
    arrays read on demand (``channel[:]``, ``channel[a:b]``,
    ``channel.read(first, count)``)."""

    def __init__(self, file, group_index, index, info):
        self._file = file
        self._group = group_index
        self._index = index
        self._info = info
        self.name = info["name"]
        self.unit = info["unit"]
        self.x0 = info["x0"]
        self.dx = info["dx"]
        self.x_unit = info["x_unit"]
        self.x_name = info["x_name"]
        self.start_time = _time.to_datetime(info["start_time"])
        # X columns shown as channels have no waveform properties.
        self.has_waveform = info["has_waveform"]

    @property
    def properties(self):
        """Every waveform property, by the host's attribute names."""
        if not self.has_waveform:
            return {}
        return {
            "wf_xname": self.x_name,
            "wf_xunit_string": self.x_unit,
            "wf_start_time": self.start_time,
            "wf_start_offset": self.x0,
            "wf_increment": self.dx,
            "wf_samples": self._info["samples"],
        }

    def __len__(self):
        return self._info["count"]

    def __repr__(self):
        return f"<psm.Channel {self.name!r} [{self.unit}] {len(self)} values>"

    def read(self, first=0, count=None):
        """Up to ``count`` values from position ``first`` (all to the end when
        ``count`` is None); fewer at the end. IndexError for a ``first``
        beyond the values."""
        total = len(self)
        if first < 0 or first > total:
            raise IndexError(f"channel {self.name!r}: position {first} outside 0..{total}")
        if count is not None and count < 0:
            raise ValueError("count must not be negative")
        n = total - first if count is None else min(count, total - first)
        out = np.empty(n, dtype=np.float64)
        if n:
            got = self._file._measurement().read_into(self._group, self._index, first, out)
            out = out[:got]
        return out

    def _read_into(self, out):
        return self._file._measurement().read_into(self._group, self._index, 0, out)

    def __getitem__(self, key):
        if isinstance(key, slice):
            start, stop, step = key.indices(len(self))
            if step > 0:
                return self.read(start, max(0, stop - start))[::step]
            # A backward slice reads the span it covers once.
            low = stop + 1
            return self.read(low, max(0, start + 1 - low))[::-1][:: -step]
        index = int(key)
        if index < 0:
            index += len(self)
        if not 0 <= index < len(self):
            raise IndexError(f"channel {self.name!r}: index {key} outside the {len(self)} values")
        return self.read(index, 1)[0]

    def __array__(self, dtype=None):
        values = self.read()
        return values if dtype is None else values.astype(dtype)

    def time_track(self, absolute=False):
        """The X value of each value: X0 + k * Delta_X in the X unit, or with
        ``absolute`` the start time plus that offset as ``datetime64[ns]``."""
        if absolute:
            return _time.absolute_axis(self._info["start_time"], self.x0, self.dx, len(self),
                                       self.x_unit)
        return _time.relative_axis(self.x0, self.dx, len(self))


class Group:
    """One channel group: ``channels`` (``group["Speed"]`` by name) and the
    group as a DataFrame (``to_pandas``)."""

    def __init__(self, file, index, info):
        self._file = file
        self.index = index
        self.name = info["name"]
        self.channels = [Channel(file, index, c, ch) for c, ch in enumerate(info["channels"])]

    def __getitem__(self, key):
        return _item(self.channels, key, f"group {self.name!r}", "channel")

    def __iter__(self):
        return iter(self.channels)

    def __len__(self):
        return len(self.channels)

    def __repr__(self):
        return f"<psm.Group {self.name!r} {len(self.channels)} channels>"

    def to_pandas(self, time="relative", channels=None):
        """A DataFrame of one column per channel (or of the named
        ``channels``); see ``psm._frame.group_frame``."""
        from . import _frame

        if time not in _TIME_KINDS:
            raise ValueError(f"time must be 'relative', 'absolute' or None, not {time!r}")
        chosen = self.channels if channels is None else [self[name] for name in channels]
        return _frame.group_frame(self, chosen, time)


class File:
    """An open measurement file; a context manager that closes it."""

    def __init__(self, path, writable=False, display_x=False):
        self.path = os.fspath(path)
        try:
            self._open = _psm.Measurement(self.path, bool(writable), bool(display_x))
        except FormatError as error:
            raise _refusal(error, self.path) from None
        root = self._open.root()
        self.name = root["name"]
        self.description = root["description"]
        self.author = root["author"]
        self.datetime = _time.to_datetime(root["datetime"])
        self.groups = [Group(self, g, info) for g, info in enumerate(self._open.groups())]

    @property
    def properties(self):
        """The file's properties, by the host's attribute names."""
        return {
            "name": self.name,
            "description": self.description,
            "author": self.author,
            "datetime": self.datetime,
            "wf_create_time": self.datetime,
        }

    def _measurement(self):
        if self._open.closed:
            raise ValueError(f"{self.path}: the file is closed")
        return self._open

    def __getitem__(self, key):
        return _item(self.groups, key, self.path, "group")

    def __iter__(self):
        return iter(self.groups)

    def __len__(self):
        return len(self.groups)

    def close(self):
        self._open.close()

    @property
    def closed(self):
        return self._open.closed

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def __repr__(self):
        state = "closed" if self.closed else f"{len(self.groups)} groups"
        return f"<psm.File {self.path!r} {state}>"


def open(path, writable=False, display_x=False):  # noqa: A001 - the package's entry point
    """Opens a measurement file through the plug-in. FileNotFoundError for a
    missing file, psm.FormatError for one the plug-in refuses."""
    return File(path, writable, display_x)
