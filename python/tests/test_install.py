"""The installed package: cmake --install puts it under the prefix where
Debian's interpreter finds it, with the plug-in beside the module."""

import os
import subprocess
import sys

from conftest import EXAMPLES


def test_installed_package_reads_an_example(tmp_path):
    prefix = tmp_path / "prefix"
    subprocess.run(["cmake", "--install", os.environ["PSM_BUILD_DIR"], "--prefix", prefix],
                   check=True, capture_output=True)
    package = prefix / os.environ["PSM_PYTHON_INSTALL_DIR"] / "psm"
    assert (package / "libpsm_plugin.so").is_file()
    env = {k: v for k, v in os.environ.items() if k not in ("PSM_PLUGIN", "PYTHONPATH")}
    env["PYTHONPATH"] = os.fspath(package.parent)
    code = ("import psm, sys; print(psm.__file__); print(psm.plugin_path()); "
            f"print(psm.read({os.fspath(EXAMPLES / 'worked-example.psm')!r})['Run1']['B'].tolist())")
    done = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, env=env,
                          cwd=tmp_path, check=True)
    lines = done.stdout.splitlines()
    assert lines[0] == os.fspath(package / "__init__.py")
    assert lines[1] == os.fspath(package / "libpsm_plugin.so")
    assert lines[2] == "[-2.0, -2.25]"
