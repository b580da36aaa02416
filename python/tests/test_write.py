"""Writing DataFrames and reading them back: one and several groups, units,
DatetimeIndex, comma separators, no multi headings; refused indexes and
failed writes that keep the file there was."""

import datetime as dt
import os

import numpy as np
import pandas as pd
import pytest

import psm
from conftest import bits

RNG = np.random.default_rng(18)


def frame(n, columns, index=None):
    data = {c: RNG.normal(0, 1e3, n) for c in columns}
    return pd.DataFrame(data, index=index)


ROUND_TRIPS = {
    "one group, numeric index, units": dict(
        data=frame(50, ["U", "I"], pd.Index(5 + np.arange(50) * 0.001)),
        kwargs=dict(units={"U": "V", "I": "A"}),
        groups={"trip": ["U", "I"]}, units={"U": "V", "I": "A"}, x0=5.0, dx=0.001),
    "several groups of different lengths": dict(
        data={"Warm": frame(7, ["T"]), "Load": frame(30, ["F", "G", "H"])},
        kwargs=dict(units="kN"),
        groups={"Warm": ["T"], "Load": ["F", "G", "H"]}, units={"T": "kN", "F": "kN"},
        x0=0.0, dx=1.0),
    "explicit x0 and dx, comma, no multi headings": dict(
        data=frame(12, ["a"]),
        kwargs=dict(x0=-2.0, dx=0.25, separator="comma", multi_headings=False, x_unit="ms"),
        groups={"trip": ["a"]}, units={"a": ""}, x0=-2.0, dx=0.25),
    "units from attrs": dict(
        data=frame(3, ["p"]).pipe(lambda f: f.attrs.update(units={"p": "bar"}) or f),
        kwargs={}, groups={"trip": ["p"]}, units={"p": "bar"}, x0=0.0, dx=1.0),
}


@pytest.mark.parametrize("case", ROUND_TRIPS.values(), ids=ROUND_TRIPS.keys())
def test_round_trips(tmp_path, case):
    path = tmp_path / "trip.psm"
    psm.write(path, case["data"], description="bench run", author="QA", **case["kwargs"])
    frames = psm.read(path)
    sources = case["data"] if isinstance(case["data"], dict) else {"trip": case["data"]}
    assert {g: list(f.columns) for g, f in frames.items()} == case["groups"]
    with psm.open(path) as f:
        assert (f.description, f.author) == ("bench run", "QA")
        for name, source in sources.items():
            back = frames[name]
            for column in source.columns:
                np.testing.assert_array_equal(bits(back[column]), bits(source[column]))
                channel = f[name][column]
                assert (channel.x0, channel.dx) == (case["x0"], case["dx"])
                assert channel.x_unit == case["kwargs"].get("x_unit", "s")
            np.testing.assert_array_equal(
                back.index.to_numpy(), case["x0"] + np.arange(len(source)) * case["dx"])
            for column, unit in case["units"].items():
                if column in back.attrs["units"]:
                    assert back.attrs["units"][column] == unit
    separator = case["kwargs"].get("separator", "tab")
    header = path.read_bytes().split(b"\r\n")[3]
    assert header == (b"Separator,Comma" if separator == "comma" else b"Separator\tTab")


def test_datetime_index_gives_date_x0_and_dx(tmp_path):
    path = tmp_path / "clock.psm"
    index = pd.date_range("2024-05-06 07:08:09.125", periods=40, freq="10ms")
    data = frame(40, ["S"], index)
    psm.write(path, data)
    with psm.open(path) as f:
        assert f.datetime == dt.datetime(2024, 5, 6, 7, 8, 9, 125000)
        s = f["clock"]["S"]
        assert (s.x0, s.dx, s.x_unit) == (0.0, 0.01, "s")
        back = f["clock"].to_pandas(time="absolute")
    pd.testing.assert_index_equal(back.index, pd.DatetimeIndex(index, name="time"))
    np.testing.assert_array_equal(bits(back["S"]), bits(data["S"]))


def test_date_argument_sets_the_file_date(tmp_path):
    path = tmp_path / "dated.psm"
    when = dt.datetime(2023, 1, 2, 3, 4, 5, 500000)
    psm.write(path, frame(2, ["x"]), date=when)
    assert psm.open(path).datetime == when


@pytest.mark.parametrize("index,x0,dx", [
    (5 + np.arange(50) * 0.001, 5.0, 0.001),
    (1e4 + np.arange(100000) * 0.1, 1e4, 0.1),
    (np.linspace(-1, 1, 201), -1.0, 0.01),
    (np.cumsum(np.full(1000, 0.1)), 0.1, 0.1),
    (np.arange(7) / 3, 0.0, 1 / 3),
    (np.array([2.5]), 2.5, 1.0),
])
def test_uniform_index_gives_x0_and_dx(tmp_path, index, x0, dx):
    path = tmp_path / "axis.psm"
    psm.write(path, pd.DataFrame({"v": np.zeros(len(index))}, index=pd.Index(index)))
    channel = psm.open(path)["axis"]["v"]
    assert channel.x0 == x0
    assert channel.dx == pytest.approx(dx, rel=1e-9)
    np.testing.assert_allclose(channel.time_track(), index, rtol=0, atol=1e-9 * dx)


@pytest.mark.parametrize("index,message", [
    (pd.Index([0.0, 0.1, 0.2, 0.4, 0.5]), r"step 3 goes from 0\.2 to 0\.4"),
    (pd.Index([1, 2, 3, 3]), r"step 3 goes from 3 to 3"),
    (pd.Index([0.0, 0.0, 0.0]), r"step 1 goes from 0\.0 to 0\.0"),
    (pd.Index([0.0, 1.0, np.nan]), r"step 2 goes from 1\.0 to nan"),
    (pd.DatetimeIndex(["2024-01-01 00:00:00", "2024-01-01 00:00:01", "2024-01-01 00:00:03"]),
     r"step 2 goes from 2024-01-01 00:00:01 to 2024-01-01 00:00:03"),
])
def test_non_uniform_index_is_refused_naming_the_first_irregular_step(tmp_path, index, message):
    path = tmp_path / "bad.psm"
    with pytest.raises(ValueError, match=message):
        psm.write(path, pd.DataFrame({"v": np.arange(len(index), dtype=float)}, index=index))
    assert not path.exists()


@pytest.mark.parametrize("data,kwargs,error", [
    (pd.DataFrame({"v": [1.0]}), dict(separator="semicolon"), ValueError),
    (pd.DataFrame({"v": ["a"]}), {}, TypeError),
    (pd.DataFrame({"v": [1.0]}, index=pd.Index(["a"])), {}, ValueError),
    ({}, {}, TypeError),
    ({"g": [1.0, 2.0]}, {}, TypeError),
])
def test_refused_arguments(tmp_path, data, kwargs, error):
    with pytest.raises(error):
        psm.write(tmp_path / "x.psm", data, **kwargs)


def test_a_failed_write_keeps_the_file_there_was(tmp_path):
    path = tmp_path / "keep.psm"
    psm.write(path, frame(5, ["v"]))
    before = path.read_bytes()
    # Without multi headings a file holds one group: the plug-in refuses.
    two = {"a": frame(3, ["v"]), "b": frame(3, ["w"])}
    with pytest.raises(psm.Error) as failure:
        psm.write(path, two, multi_headings=False)
    assert failure.value.code == 65 and failure.value.path == os.fspath(path)
    assert path.read_bytes() == before
    assert sorted(os.listdir(tmp_path)) == ["keep.psm"], "nothing of the new file is left"
