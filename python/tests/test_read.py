"""Reading: values bit for bit as the C++ client reads them, properties,
both time axes, alignment of channels with different X axes, slices and
ranges at the edges, closed files, and threads reading at once."""

import datetime as dt
import threading
import time

import numpy as np
import pandas as pd
import pytest

import psm
from conftest import EXAMPLES, bits, reference, reference_bits

# Values that a reader gets wrong if it rounds, parses loosely or loses signs.
SPECIAL = np.array([
    np.nan, -0.0, 0.0, 0.1 + 0.2, 1 / 3, -123456.78901234567, 2.2250738585072014e-308,
    5e-324, 1.7976931348623157e308, -1.7976931348623157e308, 9007199254740993.0, 1e-5,
    123456789012345678.0, -2.5e-300,
])


def expect_same_as_reference(path, display_x):
    ref = reference(path, display_x)
    with psm.open(path, display_x=display_x) as f:
        assert f.name == ref["name"]
        assert f.description == ref["description"]
        assert f.author == ref["author"]
        assert (f.datetime is None) == (ref["datetime"] is None)
        assert [g.name for g in f.groups] == [g["name"] for g in ref["groups"]]
        for group, ref_group in zip(f.groups, ref["groups"]):
            assert [c.name for c in group] == [c["name"] for c in ref_group["channels"]]
            frame = group.to_pandas(time=None)
            for i, (channel, ref_channel) in enumerate(zip(group, ref_group["channels"])):
                where = f"{path.name} {group.name}/{channel.name}"
                assert channel.unit == ref_channel["unit"], where
                assert channel.has_waveform == ref_channel["has_waveform"], where
                if channel.has_waveform:
                    assert (channel.x0, channel.dx) == (ref_channel["x0"], ref_channel["dx"]), where
                    assert channel.x_name == ref_channel["x_name"], where
                    assert channel.x_unit == ref_channel["x_unit"], where
                    assert channel.properties["wf_samples"] == ref_channel["samples"], where
                expected = reference_bits(ref_channel["values"])
                assert len(channel) == len(expected), where
                np.testing.assert_array_equal(bits(channel[:]), expected, err_msg=where)
                column = frame.iloc[: len(expected), i].to_numpy()
                np.testing.assert_array_equal(bits(column), expected, err_msg=where)


@pytest.mark.parametrize("display_x", [False, True])
def test_every_example_reads_as_the_cpp_client_reads_it(examples, display_x):
    assert examples, "no bundled examples found"
    for path in examples:
        expect_same_as_reference(path, display_x)


@pytest.mark.parametrize("separator,multi", [("tab", True), ("comma", False)])
def test_special_values_read_bit_for_bit(tmp_path, separator, multi):
    path = tmp_path / "special.psm"
    frame = pd.DataFrame({"v": SPECIAL, "w": SPECIAL[::-1]})
    psm.write(path, frame, separator=separator, multi_headings=multi)
    expect_same_as_reference(path, False)
    values = psm.open(path)["special"]["v"][:]
    np.testing.assert_array_equal(values, SPECIAL)  # NaN equals NaN here
    assert np.signbit(values[1]) and not np.signbit(values[2]), "-0.0 kept its sign"
    assert np.isnan(values[0])


def test_file_group_and_channel_properties():
    with psm.open(EXAMPLES / "worked-example.psm") as f:
        start = dt.datetime(2024, 3, 5, 14, 7, 9, 250000)
        assert f.datetime == start
        assert f.properties["datetime"] == start and f.properties["name"] == "worked-example.psm"
        assert f["Run1"] is f.groups[0]
        b = f["Run1"]["B"]
        assert (b.name, b.unit, b.x0, b.dx, b.x_name, b.x_unit) == ("B", "V", 0.0, 0.5, "Time", "")
        assert b.start_time == start
        assert b.properties == {
            "wf_xname": "Time", "wf_xunit_string": "", "wf_start_time": start,
            "wf_start_offset": 0.0, "wf_increment": 0.5, "wf_samples": 2,
        }
        with pytest.raises(KeyError, match="no channel 'C'"):
            f["Run1"]["C"]
        with pytest.raises(KeyError, match="no group 'Run2'"):
            f["Run2"]


def test_both_time_axes():
    with psm.open(EXAMPLES / "worked-example.psm") as f:
        a = f["Run1"]["A"]
        np.testing.assert_array_equal(a.time_track(), [0.0, 0.5])
        expected = np.array(["2024-03-05T14:07:09.250", "2024-03-05T14:07:09.750"],
                            dtype="datetime64[ns]")
        np.testing.assert_array_equal(a.time_track(absolute=True), expected)
        relative = f["Run1"].to_pandas()
        assert relative.index.tolist() == [0.0, 0.5] and relative.index.name == "Time"
        assert relative.attrs["units"] == {"A": "V", "B": "V"}
        assert relative.attrs["x_name"] == "Time"
        absolute = f["Run1"].to_pandas(time="absolute")
        assert absolute.index.dtype == np.dtype("datetime64[ns]")
        np.testing.assert_array_equal(absolute.index.to_numpy(), expected)
        np.testing.assert_array_equal(absolute["B"].to_numpy(), [-2.0, -2.25])
        with pytest.raises(ValueError, match="time must be"):
            f["Run1"].to_pandas(time="wall")


def test_channels_of_different_lengths_and_x_axes_are_aligned_on_x():
    # Displacement: X 0, 0.1, 0.2 s; Force: X 10, 10.5 s, same start.
    with psm.open(EXAMPLES / "multi-x.psm") as f:
        group = f["Sweep"]
        relative = group.to_pandas()
        assert relative.index.tolist() == [0.0, 0.1, 0.2, 10.0, 10.5]
        np.testing.assert_array_equal(relative["Displacement"], [0.5, 0.75, 1.0, np.nan, np.nan])
        np.testing.assert_array_equal(relative["Force"], [np.nan, np.nan, np.nan, 100.0, 110.0])
        absolute = group.to_pandas(time="absolute")
        assert absolute.index[-1] == pd.Timestamp("2024-03-05 09:30:10.500")
        np.testing.assert_array_equal(absolute["Force"].dropna(), [100.0, 110.0])
        rows = group.to_pandas(time=None)  # asked for: by row number
        np.testing.assert_array_equal(rows["Force"], [100.0, 110.0, np.nan])
        assert relative.attrs["channels"]["Force"]["wf_start_offset"] == 10.0


def test_channels_of_one_step_and_different_lengths_meet_on_common_x_values():
    # Pressure: 6 values, Delta_X 1; Speed: 3 values, Delta_X 2.
    frame = psm.read(EXAMPLES / "no-multi-headings.psm")["Blocks"]
    assert frame.index.tolist() == [0.0, 1.0, 2.0, 3.0, 4.0, 5.0]
    np.testing.assert_array_equal(frame["Pressure"], [1.01, 1.02, 1.03, 1.04, 1.05, 1.06])
    np.testing.assert_array_equal(frame["Speed"], [1500, np.nan, 1510, np.nan, 1520, np.nan])


def test_opened_writable_reads_the_same_and_leaves_the_file(tmp_path):
    path = tmp_path / "copy.psm"
    path.write_bytes((EXAMPLES / "two-segments.psm").read_bytes())
    with psm.open(path, writable=True) as f:
        np.testing.assert_array_equal(f["Load"]["Temperature"][:], [21.5, 22.25, 23.0])
    assert path.read_bytes() == (EXAMPLES / "two-segments.psm").read_bytes()


def test_x_columns_shown_as_channels_take_the_axis_of_their_channel():
    with psm.open(EXAMPLES / "multi-x.psm", display_x=True) as f:
        group = f.groups[0]
        assert [c.has_waveform for c in group] == [False, True, False, True]
        frame = group.to_pandas()
        # Each X column holds the X values of the channel after it.
        xs = frame.iloc[:, [0, 2]].to_numpy()
        np.testing.assert_array_equal(np.nansum(xs, axis=1), frame.index.to_numpy())


TEN = np.arange(10, dtype=np.float64) * 1.5


@pytest.fixture
def ten(tmp_path):
    path = tmp_path / "ten.psm"
    psm.write(path, pd.DataFrame({"v": TEN}))
    with psm.open(path) as f:
        yield f["ten"]["v"]


@pytest.mark.parametrize("key", [
    slice(None), slice(2, 5), slice(-3, None), slice(8, 20), slice(20, None), slice(5, 5),
    slice(None, None, 3), slice(None, None, -1), slice(7, 2, -2), slice(-1, -11, -1),
    slice(0, 1), slice(9, 10),
])
def test_slices(ten, key):
    np.testing.assert_array_equal(ten[key], TEN[key])


@pytest.mark.parametrize("first,count,expected", [
    (0, None, TEN), (0, 10, TEN), (0, 100, TEN), (9, 5, TEN[9:]), (10, 5, TEN[10:]),
    (10, None, TEN[10:]), (3, 0, TEN[3:3]), (4, 2, TEN[4:6]),
])
def test_read_ranges(ten, first, count, expected):
    values = ten.read(first, count)
    assert values.dtype == np.float64
    np.testing.assert_array_equal(values, expected)


@pytest.mark.parametrize("call,error", [
    (lambda c: c.read(11, 1), IndexError),
    (lambda c: c.read(-1, 1), IndexError),
    (lambda c: c.read(0, -1), ValueError),
    (lambda c: c[10], IndexError),
    (lambda c: c[-11], IndexError),
])
def test_reads_outside_the_values(ten, call, error):
    with pytest.raises(error):
        call(ten)


def test_single_values_and_length(ten):
    assert len(ten) == 10
    assert ten[0] == TEN[0] and ten[-1] == TEN[-1] and ten[4] == TEN[4]


def test_a_closed_file_reads_nothing():
    with psm.open(EXAMPLES / "worked-example.psm") as f:
        channel = f["Run1"]["A"]
    assert f.closed
    with pytest.raises(ValueError, match="closed"):
        channel[:]


def test_threads_read_different_files_at_once(tmp_path):
    paths = []
    for i in range(6):
        path = tmp_path / f"t{i}.psm"
        psm.write(path, pd.DataFrame({"a": np.arange(20000) * (i + 1.0), "b": np.full(20000, i)}))
        paths.append(path)
    expected = {p: psm.read(p)[p.stem] for p in paths}
    results, failures = {}, []
    start = threading.Barrier(len(paths))

    def work(path):
        try:
            start.wait()
            for _ in range(3):
                results[path] = psm.read(path)[path.stem]
        except Exception as error:  # reported below
            failures.append(error)

    threads = [threading.Thread(target=work, args=(p,)) for p in paths]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert not failures
    for path in paths:
        pd.testing.assert_frame_equal(results[path], expected[path])


def longest_pause_of_another_thread(work):
    """Runs ``work`` while another thread notes the time as fast as it can;
    returns the longest stretch of ``work``'s run in which that thread got
    nothing done, and the length of the run."""
    stamps, running = [], threading.Event()
    running.set()

    def note():
        while running.is_set():
            stamps.append(time.perf_counter())

    noter = threading.Thread(target=note)
    noter.start()
    while not stamps:
        time.sleep(0.001)
    begin = time.perf_counter()
    work()
    end = time.perf_counter()
    running.clear()
    noter.join()
    inside = [begin] + [t for t in stamps if begin < t < end] + [end]
    return max(np.diff(inside)), end - begin


def test_reads_and_writes_release_the_gil(tmp_path):
    path = tmp_path / "long.psm"
    values = pd.DataFrame({"v": np.arange(2_000_000) * 0.5})
    pause, run = longest_pause_of_another_thread(lambda: psm.write(path, values))
    assert pause < run / 2, f"writing held the GIL for {pause:.3f} of {run:.3f} s"
    with psm.open(path) as f:
        channel = f.groups[0]["v"]
        pause, run = longest_pause_of_another_thread(channel.read)
    assert pause < run / 2, f"reading held the GIL for {pause:.3f} of {run:.3f} s"
