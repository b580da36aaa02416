"""Every error kind: a missing file, files the plug-in refuses, other host
failures with their code, and where the plug-in comes from."""

import errno
import os
import subprocess
import sys

import pandas as pd
import pytest

import psm
from conftest import EXAMPLES

WORKED = (EXAMPLES / "worked-example.psm").read_bytes()
HEADER = WORKED[: WORKED.index(b"\r\n\r\n") + 2]

REFUSED = {
    "comma text": (b"a,b\r\n1,2\r\n", "not a measurement file: the first line is 'a,b'"),
    "empty file": (b"", "not a measurement file: the first line is ''"),
    "header without segment": (HEADER, "the plug-in refused the file"),
}


@pytest.mark.parametrize("contents,message", REFUSED.values(), ids=REFUSED.keys())
def test_refused_files_raise_format_error(tmp_path, contents, message):
    path = tmp_path / "refused.psm"
    path.write_bytes(contents)
    with pytest.raises(psm.FormatError) as refused:
        psm.open(path)
    assert refused.value.code == 62
    assert refused.value.message == message
    assert refused.value.path == os.fspath(path)
    assert str(refused.value) == f"{path}: {message} (host code 62)"
    assert isinstance(refused.value, psm.Error)


@pytest.mark.parametrize("call", [psm.open, psm.read], ids=["open", "read"])
def test_a_missing_file_raises_file_not_found(tmp_path, call):
    path = tmp_path / "missing.psm"
    with pytest.raises(FileNotFoundError) as missing:
        call(path)
    assert missing.value.errno == errno.ENOENT
    assert missing.value.filename == os.fspath(path)


def test_other_host_failures_raise_error_with_the_code(tmp_path):
    frame = pd.DataFrame({"v": [1.0, 2.0]})
    with pytest.raises(psm.Error) as failed:
        psm.write(tmp_path / "no-such-folder" / "x.psm", frame)
    assert type(failed.value) is psm.Error and failed.value.code == 62
    with pytest.raises(psm.Error) as failed:
        psm.write(tmp_path / "two.psm", {"a": frame, "b": frame}, multi_headings=False)
    assert failed.value.code == 65


def run_python(code, **env):
    """Runs ``code`` in a fresh interpreter with extra environment."""
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env={**os.environ, **env})


def test_the_plug_in_comes_from_psm_plugin_or_beside_the_module(tmp_path):
    beside = os.path.join(os.path.dirname(psm._psm.__file__), "libpsm_plugin.so")
    assert psm.plugin_path() == beside or "PSM_PLUGIN" in os.environ
    code = f"import psm; print(psm.plugin_path()); print(psm.open({str(EXAMPLES / 'worked-example.psm')!r}).name)"
    given = os.path.realpath(beside)
    done = run_python(code, PSM_PLUGIN=given)
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == [given, "worked-example.psm"]
    done = run_python(code, PSM_PLUGIN=os.fspath(tmp_path / "nothing.so"))
    assert done.returncode != 0
    assert "no plug-in at" in done.stderr and "nothing.so" in done.stderr
