"""Measurement files (.psm) as numpy arrays and pandas DataFrames, read and
written through the plug-in libpsm_plugin.so (found beside the extension
module, or through the PSM_PLUGIN environment variable).

    >>> import psm
    >>> with psm.open("run.psm") as f:
    ...     speed = f["Load"]["Speed"][:]
    >>> frames = psm.read("run.psm")           # group name -> DataFrame
    >>> psm.write("copy.psm", frames)
"""

from . import _psm
from ._file import Channel, File, Group, open
from ._write import write
from .errors import Error, FormatError

__all__ = ["Channel", "Error", "File", "FormatError", "Group", "open", "read", "write",
           "plugin_path"]


def read(path, time="relative"):
    """Every group of a file as a dict of group name to DataFrame (see
    ``Group.to_pandas``). A second group of the same name is keyed
    "name (2)", and so on."""
    frames = {}
    with open(path) as f:
        for group in f.groups:
            key, n = group.name, 1
            while key in frames:
                n += 1
                key = f"{group.name} ({n})"
            frames[key] = group.to_pandas(time)
    return frames


def plugin_path():
    """Where the plug-in is loaded from."""
    return _psm.plugin_path()
