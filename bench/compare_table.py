"""Prints the tables of bench/compare from its results file.

    compare_table.py RESULTS BUDGET_MIB

Each line of RESULTS is one file: its name, then key=value pairs (values,
bytes, runs, load, and read:TOOL/MODE, write:TOOL/MODE, rss:TOOL/MODE with
MODE 1 for one thread on one core, all for every core). BUDGET_MIB is the
plug-in's decode budget, for the memory target of the files over it.
"""
import sys


def load(path):
    rows = []
    for line in open(path):
        name, *pairs = line.split()
        row = {"name": name}
        for pair in pairs:
            key, value = pair.split("=", 1)
            row[key] = value
        rows.append(row)
    return rows


def number(row, key):
    value = row.get(key)
    return float(value) if value not in (None, "") else None


def seconds(value):
    return "-" if value is None else "%.3f" % value


def ratio(a, b):
    return "-" if a is None or b is None or b == 0 else "%.2f" % (a / b)


def table(head, lines):
    print("| " + " | ".join(head) + " |")
    print("|" + " --- |" * len(head))
    for line in lines:
        print("| " + " | ".join(line) + " |")
    print()


def main():
    rows = load(sys.argv[1])
    budget = float(sys.argv[2])
    tools = [("psm", "plug-in"), ("min", "min_read"), ("polars", "Polars"), ("duckdb", "DuckDB")]

    print("Reading every value, seconds (best of the rounds):\n")
    head = ["file", "values", "MB"]
    for _, label in tools:
        head += [label + " 1", label + " all"]
    head += ["pandas", "cat", "rounds", "load"]
    lines = []
    for row in rows:
        line = [row["name"], row["values"], "%.0f" % (int(row["bytes"]) / 1e6)]
        for tool, _ in tools:
            line += [seconds(number(row, "read:%s/1" % tool)),
                     seconds(number(row, "read:%s/all" % tool))]
        line += [seconds(number(row, "read:pandas/1")), seconds(number(row, "read:cat")),
                 row["runs"], row["load"]]
        lines.append(line)
    table(head, lines)

    print("Ratios of reading times, and the plug-in's cost per value:\n")
    head = ["file", "plug-in all / Polars all", "plug-in 1 / Polars 1",
            "plug-in all / DuckDB all", "plug-in 1 / min_read 1", "pandas / plug-in 1",
            "ns per value 1", "ns per value all"]
    lines = []
    per_value = {}
    for row in rows:
        read = lambda key: number(row, "read:" + key)
        values = int(row["values"])
        per_value[row["name"]] = {m: read("psm/" + m) / values * 1e9 for m in ("1", "all")}
        lines.append([row["name"], ratio(read("psm/all"), read("polars/all")),
                      ratio(read("psm/1"), read("polars/1")),
                      ratio(read("psm/all"), read("duckdb/all")),
                      ratio(read("psm/1"), read("min/1")), ratio(read("pandas/1"), read("psm/1")),
                      "%.1f" % per_value[row["name"]]["1"],
                      "%.1f" % per_value[row["name"]]["all"]])
    table(head, lines)

    print("Peak resident memory, MiB (pandas: with to_csv where it writes):\n")
    head = ["file", "values MiB"]
    for _, label in tools:
        head += [label + " 1", label + " all"]
    head += ["pandas"]
    lines = []
    for row in rows:
        line = [row["name"], "%.0f" % (int(row["values"]) * 8 / 2**20)]
        for tool, _ in tools:
            line += [row.get("rss:%s/1" % tool, "-"), row.get("rss:%s/all" % tool, "-")]
        line.append(row.get("rss:pandas/1", "-"))
        lines.append(line)
    table(head, lines)

    written = [row for row in rows if "write:psm_write/1" in row]
    if written:
        print("Writing the content read, seconds (plug-in: Client::Create; Polars: write_csv; "
              "pandas: to_csv):\n")
        head = ["file", "plug-in 1", "plug-in all", "Polars 1", "Polars all", "pandas",
                "plug-in 1 / Polars 1", "plug-in all / Polars all"]
        lines = []
        for row in written:
            write = lambda key: number(row, "write:" + key)
            lines.append([row["name"], seconds(write("psm_write/1")),
                          seconds(write("psm_write/all")), seconds(write("polars_write/1")),
                          seconds(write("polars_write/all")), seconds(write("pandas/1")),
                          ratio(write("psm_write/1"), write("polars_write/1")),
                          ratio(write("psm_write/all"), write("polars_write/all"))])
        table(head, lines)

    # Files whose values exceed the decode budget, against the 1M x 32 file.
    over = [row for row in rows if int(row["values"]) * 8 / 2**20 > budget]
    if over and "l1M_c32" in per_value:
        base = per_value["l1M_c32"]
        print("Over the decode budget of %.0f MiB, cost per value against l1M_c32 and peak "
              "memory against the budget + 64 MiB:\n" % budget)
        lines = []
        for row in over:
            mine = per_value[row["name"]]
            lines.append([row["name"], ratio(mine["1"], base["1"]), ratio(mine["all"], base["all"]),
                          row.get("rss:psm/1", "-"), row.get("rss:psm/all", "-"),
                          "%.0f" % (budget + 64)])
        table(["file", "per value / l1M_c32, 1", "per value / l1M_c32, all", "plug-in MiB 1",
               "plug-in MiB all", "budget + 64 MiB"], lines)


main()
