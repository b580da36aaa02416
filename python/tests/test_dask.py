"""Many files on Dask: twenty generated files read on a local cluster of two
worker processes into one frame whose sums are those of a plain loop;
files whose channels differ; selecting groups and channels."""

import os

import numpy as np
import pandas as pd
import pytest

import psm
import psm.dask

distributed = pytest.importorskip("distributed")

FILES = 20


def generate(folder, count, extra_channel_in=None):
    """Files of two groups; values are quarters, so every sum is exact in
    any order."""
    rng = np.random.default_rng(7)
    paths = []
    for i in range(count):
        groups = {}
        for g, rows in (("Warm", 50 + i), ("Load", 200 + 3 * i)):
            data = {name: rng.integers(-4000, 4000, rows) / 4 for name in ("speed", "torque")}
            if i == extra_channel_in:
                data["oil"] = np.zeros(rows)
            groups[g] = pd.DataFrame(data, index=pd.Index(np.arange(rows) * 0.01))
        path = os.path.join(folder, f"run{i:02d}.psm")
        psm.write(path, groups)
        paths.append(path)
    return paths


def loop_sums(paths, groups=("Warm", "Load")):
    total = pd.Series(0.0, index=["speed", "torque"])
    rows = 0
    for path in paths:
        for name, frame in psm.read(path).items():
            if name in groups:
                total += frame[["speed", "torque"]].sum()
                rows += len(frame)
    return total, rows


@pytest.fixture(scope="module")
def cluster_client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=2, processes=True,
                                  host="127.0.0.1", dashboard_address=None) as cluster:
        with distributed.Client(cluster) as client:
            yield client


def plugin_loaded_here():
    with open("/proc/self/maps") as maps:
        return os.getpid(), any("libpsm_plugin.so" in line for line in maps)


def test_twenty_files_on_a_local_cluster(tmp_path, cluster_client):
    paths = generate(tmp_path, FILES)
    frame = psm.dask.read(os.path.join(tmp_path, "run*.psm"))
    assert frame.npartitions == 2 * FILES
    assert list(frame.columns) == ["file", "group", "time", "speed", "torque"]
    computed = cluster_client.compute(frame).result()
    expected, rows = loop_sums(paths)
    assert len(computed) == rows
    pd.testing.assert_series_equal(computed[["speed", "torque"]].sum(), expected)
    sums = cluster_client.compute(frame[["speed", "torque"]].sum()).result()
    pd.testing.assert_series_equal(sums, expected)
    assert sorted(computed["file"].unique()) == sorted(paths)
    first = computed[(computed["file"] == paths[0]) & (computed["group"] == "Load")]
    np.testing.assert_array_equal(first["time"], np.arange(200) * 0.01)
    # The workers are other processes, and each loaded the plug-in itself.
    workers = cluster_client.run(plugin_loaded_here)
    assert len(workers) == 2
    for pid, loaded in workers.values():
        assert pid != os.getpid() and loaded


def test_selecting_a_group_and_absolute_time(tmp_path, cluster_client):
    paths = generate(tmp_path, 3)
    frame = psm.dask.read(paths, group="Warm", time="absolute")
    assert frame.npartitions == 3
    computed = cluster_client.compute(frame).result()
    assert set(computed["group"]) == {"Warm"}
    assert computed["time"].dtype == np.dtype("datetime64[ns]")
    expected, rows = loop_sums(paths, groups=("Warm",))
    assert len(computed) == rows
    pd.testing.assert_series_equal(computed[["speed", "torque"]].sum(), expected)


def test_files_whose_channels_differ(tmp_path, cluster_client):
    paths = generate(tmp_path, 4, extra_channel_in=2)
    with pytest.raises(ValueError, match="run02.psm"):
        psm.dask.read(paths)
    frame = psm.dask.read(paths, channels=["torque"], time=None)
    assert list(frame.columns) == ["file", "group", "torque"]
    expected, _ = loop_sums(paths)
    assert cluster_client.compute(frame["torque"].sum()).result() == expected["torque"]
    with pytest.raises(ValueError, match="run00.psm.*no channel 'oil'"):
        psm.dask.read(paths, channels=["oil"])


def test_no_matching_files(tmp_path):
    with pytest.raises(FileNotFoundError):
        psm.dask.read(os.path.join(tmp_path, "*.psm"))
