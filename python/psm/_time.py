"""Dates as the host hands them over (calendar fields and the fraction of a
second) and the X axes of channels."""

import datetime as _dt

import numpy as np

# Nanoseconds per X unit, for absolute time axes. An empty X unit stands for
# seconds, as the file format writes it.
_NS_PER_UNIT = {
    "": 1e9,
    "s": 1e9,
    "ms": 1e6,
    "us": 1e3,
    "\u00b5s": 1e3,
    "ns": 1.0,
    "min": 60e9,
    "h": 3600e9,
}


def to_datetime(fields):
    """``datetime.datetime`` of host date fields, None for no date."""
    if fields is None:
        return None
    year, month, day, hour, minute, second, fraction = fields
    micro = min(999999, int(round(fraction * 1e6)))
    return _dt.datetime(year, month, day, hour, minute, second, micro)


def to_datetime64(fields):
    """``numpy.datetime64`` in nanoseconds of host date fields."""
    if fields is None:
        raise ValueError("the channel has no start time")
    year, month, day, hour, minute, second, fraction = fields
    whole = np.datetime64(_dt.datetime(year, month, day, hour, minute, second), "ns")
    return whole + np.timedelta64(min(999999999, int(round(fraction * 1e9))), "ns")


def from_datetime(value):
    """Host date fields of a ``datetime``, ``pandas.Timestamp`` or
    ``numpy.datetime64``; a time zone is dropped (the file holds wall time)."""
    if value is None:
        return None
    if isinstance(value, np.datetime64):
        ns = int(value.astype("datetime64[ns]").astype(np.int64))
        whole = _dt.datetime(1970, 1, 1) + _dt.timedelta(seconds=ns // 10**9)
        return (whole.year, whole.month, whole.day, whole.hour, whole.minute,
                whole.second, (ns % 10**9) / 1e9)
    if not isinstance(value, _dt.datetime):
        raise TypeError(f"a date must be a datetime, not {type(value).__name__}")
    fraction = value.microsecond / 1e6 + getattr(value, "nanosecond", 0) / 1e9
    return (value.year, value.month, value.day, value.hour, value.minute,
            value.second, fraction)


def ns_per_unit(x_unit):
    """Nanoseconds per unit of an X axis; ValueError for a unit of no time."""
    try:
        return _NS_PER_UNIT[x_unit.strip()]
    except KeyError:
        raise ValueError(f"the X unit '{x_unit}' is not a unit of time") from None


def relative_axis(x0, dx, count):
    """X0 + k * Delta_X for k in [0, count), made in place: one array of
    the axis's length at any time."""
    axis = np.arange(count, dtype=np.float64)
    axis *= dx
    axis += x0
    return axis


def absolute_axis(start_fields, x0, dx, count, x_unit):
    """The start time plus each X offset, as ``datetime64[ns]``."""
    start = to_datetime64(start_fields)
    offsets = np.rint(relative_axis(x0, dx, count) * ns_per_unit(x_unit)).astype(np.int64)
    return start + offsets.astype("timedelta64[ns]")
