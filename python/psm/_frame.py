"""Channel groups as DataFrames."""

import numpy as np
import pandas as pd

from . import _time


def _axis_source(channels, i):
    """The channel whose X axis channel i takes: itself, or for an X column
    shown as a channel the nearest waveform channel of its length, the
    following one first (an X column stands before the channel it serves)."""
    channel = channels[i]
    if channel.has_waveform:
        return channel
    order = list(range(i + 1, len(channels))) + list(range(i - 1, -1, -1))
    for j in order:
        other = channels[j]
        # An empty X column (the leading one of a file without X columns)
        # fits any axis.
        if other.has_waveform and (len(other) == len(channel) or len(channel) == 0):
            return other
    raise ValueError(f"X column {channel.name!r} serves no channel of its length")


def _axis_key(source, time, count):
    if time is None:
        return ("rows", count)
    if time == "absolute":
        return ("absolute", source._info["start_time"], source.x0, source.dx, source.x_unit, count)
    return ("relative", source.x0, source.dx, source.x_unit, count)


def _axis(source, time, count):
    if time is None:
        return pd.RangeIndex(count)
    if time == "absolute":
        return pd.DatetimeIndex(
            _time.absolute_axis(source._info["start_time"], source.x0, source.dx, count,
                                source.x_unit),
            name="time")
    return pd.Index(_time.relative_axis(source.x0, source.dx, count), name=source.x_name or "x")


def _attrs(group, channels, sources, time):
    x_units = sorted({s.x_unit for s in sources})
    x_names = sorted({s.x_name for s in sources})
    return {
        "file": group._file.path,
        "group": group.name,
        "time": time,
        "units": {c.name: c.unit for c in channels},
        "x_unit": x_units[0] if len(x_units) == 1 else None,
        "x_name": x_names[0] if len(x_names) == 1 else None,
        "channels": {c.name: dict(c.properties, unit=c.unit) for c in channels},
    }


def group_frame(group, channels, time):
    """One column per channel, the index the channels' X values: relative
    (X0 + k * Delta_X in the X unit), absolute (start time plus that offset,
    ``datetime64[ns]``) or None (row numbers). Channels whose X axes differ
    are aligned on their X values, the gaps NaN. Units and X properties go
    into ``DataFrame.attrs``."""
    sources = [_axis_source(channels, i) for i in range(len(channels))]
    if time == "relative":
        units = {s.x_unit for s in sources}
        if len(units) > 1:
            raise ValueError(
                f"group {group.name!r}: channels have X units {sorted(units)}; "
                "align them with time='absolute' or take row numbers with time=None")
    keys = {_axis_key(s, time, len(c)) for s, c in zip(sources, channels)}
    names = [c.name for c in channels]
    if len(keys) <= 1:
        # One axis for all: the values go straight into one block, read
        # channel by channel into its rows, without a copy afterwards.
        count = len(channels[0]) if channels else 0
        block = np.empty((len(channels), count), dtype=np.float64)
        for row, channel in zip(block, channels):
            got = channel._read_into(row)
            if got != count:
                raise RuntimeError(f"channel {channel.name!r}: {got} of {count} values read")
        index = _axis(sources[0], time, count) if channels else pd.RangeIndex(0)
        frame = pd.DataFrame(block.T, index=index, columns=names, copy=False)
    else:
        columns = [
            pd.Series(c.read(), index=_axis(s, time, len(c)), name=c.name)
            for s, c in zip(sources, channels)
        ]
        frame = pd.concat(columns, axis=1, join="outer", sort=True)
        frame.columns = names
        if time == "relative":
            frame.index.name = sources[0].x_name or "x"
        elif time == "absolute":
            frame.index.name = "time"
    frame.attrs = _attrs(group, channels, sources, time)
    return frame
