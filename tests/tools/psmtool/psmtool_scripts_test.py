#!/usr/bin/python3
"""psmtool's outputs read as a user's script reads them: pandas takes every
CSV export with its time column as the index, h5py the HDF5 export with its
attributes; PNG and PDF plots hold a drawing; an interrupted import leaves
no file behind.

Usage: psmtool_scripts_test.py PSMTOOL EXAMPLES_FOLDER
"""
import json
import math
import os
import signal
import struct
import subprocess
import sys
import tempfile
import time
import unittest
import zlib

try:
    import h5py
    import numpy
    import pandas
except ImportError as e:  # the test is skipped (ctest SKIP_RETURN_CODE)
    print("skipped: " + str(e))
    sys.exit(77)

TOOL = sys.argv[1] if len(sys.argv) > 1 else "build/bin/psmtool"
EXAMPLES = sys.argv[2] if len(sys.argv) > 2 else "examples"


def run(*args, check=True):
    r = subprocess.run([TOOL, *args], capture_output=True, text=True)
    if check and r.returncode != 0:
        raise AssertionError(f"psmtool {' '.join(args)}: {r.returncode}\n{r.stderr}")
    return r


def examples():
    return sorted(os.path.join(EXAMPLES, f) for f in os.listdir(EXAMPLES) if f.endswith(".psm"))


def group_json(path, group):
    return json.loads(run("dump", path, "--group", str(group), "--format", "json").stdout)


def png_pixels(path):
    """Width, height and the RGB(A) rows of a PNG, unfiltered."""
    with open(path, "rb") as f:
        data = f.read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    assert depth == 8 and colour in (2, 6), (depth, colour)
    bpp = 3 if colour == 2 else 4
    raw = zlib.decompress(idat)
    stride = width * bpp
    rows, prev = [], bytearray(stride)
    for y in range(height):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return width, height, bpp, rows


class Scripts(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory(prefix="psmtool_scripts_")
        self.tmp = self.dir.name

    def tearDown(self):
        self.dir.cleanup()

    def test_pandas_reads_every_export_with_its_time_as_index(self):
        for path in examples():
            for mode in ("relative", "absolute"):
                with self.subTest(example=os.path.basename(path), time=mode):
                    out = os.path.join(self.tmp, os.path.basename(path) + mode)
                    files = run("export", path, "-o", out, "--time", mode).stdout.split()
                    for g, csv in enumerate(files):
                        doc = group_json(path, g)
                        first = doc["channels"][0]
                        frame = pandas.read_csv(csv, index_col=0,
                                                parse_dates=mode == "absolute")
                        if mode == "absolute":
                            self.assertTrue(pandas.api.types.is_datetime64_any_dtype(frame.index))
                            start = pandas.Timestamp(first["startTime"])
                            self.assertEqual(frame.index[0], start + pandas.to_timedelta(
                                first["x0"], unit="s"))
                        else:
                            self.assertTrue(pandas.api.types.is_float_dtype(frame.index) or
                                            pandas.api.types.is_integer_dtype(frame.index))
                            self.assertAlmostEqual(frame.index[1] - frame.index[0],
                                                   first["deltaX"], places=9)
                        # The first channel's values beside its time, NaN as NaN.
                        column = frame[first["name"]].tolist()
                        values = first["values"]
                        for got, want in zip(column, values):
                            if want is None:
                                self.assertTrue(math.isnan(got))
                            else:
                                self.assertEqual(got, want)

    def test_h5py_reads_the_hdf5_export_with_its_attributes(self):
        for path in examples():
            with self.subTest(example=os.path.basename(path)):
                h5 = os.path.join(self.tmp, os.path.basename(path) + ".h5")
                run("export", path, "-o", h5, "--format", "hdf5")
                info = json.loads(run("info", "--json", path).stdout)
                with h5py.File(h5, "r") as f:
                    self.assertEqual(f.attrs["date"], info["date"])
                    groups = list(f.values())
                    self.assertEqual(sorted(g.attrs["name"] for g in groups),
                                     sorted(g["name"] for g in info["groups"]))
                    for gi, group in enumerate(info["groups"]):
                        h5group = next(g for g in groups if g.attrs["name"] == group["name"])
                        doc = group_json(path, gi)
                        for ch, values in zip(group["channels"], doc["channels"]):
                            d = next(d for d in h5group.values() if d.attrs["name"] == ch["name"])
                            self.assertEqual(d.attrs["unit"], ch["unit"])
                            self.assertEqual(d.attrs["x0"], ch["x0"])
                            self.assertEqual(d.attrs["delta_x"], ch["deltaX"])
                            self.assertEqual(d.attrs["x_name"], ch["xName"])
                            self.assertEqual(d.attrs["x_unit"], ch["xUnit"])
                            self.assertEqual(d.attrs["start_time"], ch["startTime"])
                            want = numpy.array([numpy.nan if v is None else v
                                                for v in values["values"]])
                            numpy.testing.assert_array_equal(d[()], want)

    def test_png_and_pdf_plots_hold_a_drawing(self):
        engine = os.path.join(EXAMPLES, "engine-run.psm")
        png = os.path.join(self.tmp, "run.png")
        run("plot", engine, "-o", png, "--width", "800")
        width, height, bpp, rows = png_pixels(png)
        self.assertEqual(width, 800)
        self.assertEqual(height, 40 + 4 * 300)
        # Ink: pixels that are not white, and the lines' blue among them.
        ink = blue = 0
        for row in rows:
            for x in range(0, len(row), bpp):
                r, g, b = row[x], row[x + 1], row[x + 2]
                if (r, g, b) != (255, 255, 255):
                    ink += 1
                if b > 150 and r < 80:
                    blue += 1
        self.assertGreater(ink, width * height // 50)
        self.assertGreater(blue, 5000)

        pdf = os.path.join(self.tmp, "run.pdf")
        run("plot", engine, "-o", pdf)
        with open(pdf, "rb") as f:
            data = f.read()
        self.assertTrue(data.startswith(b"%PDF-"))
        self.assertGreater(len(data), 10000)
        drawn = b""
        for part in data.split(b"stream")[1:]:
            body = part.split(b"endstream")[0].strip(b"\r\n")
            try:
                drawn += zlib.decompress(body)
            except zlib.error:
                pass
        # Line segments of the curves, and the text of the axes.
        self.assertGreater(drawn.count(b" l\n") + drawn.count(b" l "), 1000)
        self.assertIn(b"Tj", drawn + data)

    def test_an_interrupted_import_leaves_no_file(self):
        csv = os.path.join(self.tmp, "big.csv")
        with open(csv, "w") as f:
            f.write("a,b,c\n")
            for i in range(600000):
                f.write(f"{i * 0.001},{i % 97},{math.sin(i)}\n")
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig.name):
                out = os.path.join(self.tmp, "big.psm")
                p = subprocess.Popen([TOOL, "import", csv, "-o", out],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)
                # Into the reading or the writing (the file being written has
                # no name until it is complete).
                time.sleep(0.3)
                p.send_signal(sig)
                _, err = p.communicate(timeout=30)
                if p.returncode != 0:
                    self.assertEqual(p.returncode, 128 + sig, err)
                    self.assertIn(b"interrupted", err)
                left = [n for n in os.listdir(self.tmp) if n.startswith("big.psm")]
                if left == ["big.psm"]:
                    # The signal came after the file was in place: it is whole.
                    run("validate", out)
                    os.remove(out)
                    left = []
                self.assertEqual(left, [])

        # Export of several files at once: the jobs end, and so do their files.
        psm = os.path.join(self.tmp, "big.psm")
        run("import", csv, "-o", psm)
        copy = os.path.join(self.tmp, "big2.psm")
        with open(psm, "rb") as a, open(copy, "wb") as b:
            b.write(a.read())
        for fmt in ("csv", "hdf5"):
            with self.subTest(export=fmt):
                out = os.path.join(self.tmp, "out-" + fmt)
                p = subprocess.Popen([TOOL, "export", psm, copy, "-o", out, "-j", "2",
                                      "--format", fmt],
                                     stdout=subprocess.PIPE, stderr=subprocess.PIPE)

                def partials():
                    found = []
                    for root, _, names in os.walk(out):
                        found += [n for n in names if n.endswith(".partial")]
                    return found

                deadline = time.time() + 20
                while time.time() < deadline and p.poll() is None and not partials():
                    time.sleep(0.002)
                p.send_signal(signal.SIGINT)
                _, err = p.communicate(timeout=30)
                self.assertIn(p.returncode, (0, 130), err)
                self.assertEqual(partials(), [])

    def test_bash_completion(self):
        script = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..",
                              "tools", "psmtool", "psmtool.bash-completion")
        cases = [
            ("psmtool ex", "export"),
            ("psmtool --plugin x.so va", "validate"),
            ("psmtool plot --la", "--layout"),
            ("psmtool plot f.psm --layout per", "per-channel"),
            ("psmtool dump f.psm --time ab", "absolute"),
            ("psmtool export --format h", "hdf5"),
            ("psmtool dump --format j", "json"),
            ("psmtool import --x-", "--x-column"),
            ("psmtool help pl", "plot"),
        ]
        for line, expected in cases:
            with self.subTest(line=line):
                r = subprocess.run(
                    ["bash", "-c", 'source "$0"; read -ra COMP_WORDS <<< "$1"; '
                     'COMP_CWORD=$((${#COMP_WORDS[@]}-1)); _psmtool; echo "${COMPREPLY[*]}"',
                     script, line], capture_output=True, text=True)
                self.assertEqual(r.stdout.strip(), expected, r.stderr)


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
