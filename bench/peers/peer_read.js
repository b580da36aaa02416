// Reads a generated measurement file with the CSV reader of a peer library,
// the way a user of that library would: the heading line ("X_Value...") is
// the header, the lines above it are skipped. Prints the number of channel
// values, their checksum (the sum of the bit patterns of the values that are
// numbers, as psm_read and min_read print it) and the seconds taken around
// the read alone (the runtime's start-up and the checksum are left out).
//
//   node peer_read.js polars|duckdb FILE SKIP [--write OUT]
//
// SKIP is the number of lines above the heading line. With --write (Polars
// only) the frame read is then written with write_csv, Tab separated, and
// only the writing is timed. PEER_THREADS=N limits the library to N threads
// (unset: all of them, the library's default).
"use strict";

const fs = require("node:fs");
const os = require("node:os");
const path = require("node:path");

const [tool, file, skipText, writeFlag, out] = process.argv.slice(2);
if (!["polars", "duckdb"].includes(tool) || !file || skipText === undefined ||
    (writeFlag !== undefined && (writeFlag !== "--write" || !out || tool !== "polars"))) {
  process.stderr.write("usage: node peer_read.js polars|duckdb FILE SKIP [--write OUT]\n");
  process.exit(2);
}
const skip = Number(skipText);
if (!Number.isInteger(skip) || skip < 0) {
  process.stderr.write(`peer_read: SKIP must be a line count, not '${skipText}'\n`);
  process.exit(2);
}
const threads = process.env.PEER_THREADS ? Number(process.env.PEER_THREADS) : 0;
const isChannel = (name) => /^C[0-9]+$/.test(name);

// The sum modulo 2^64 of the bit patterns, kept as two 32-bit halves in
// doubles: the low half is folded into the high one before it can lose bits.
class Checksum {
  constructor() {
    this.low = 0;
    this.high = 0;
    this.pending = 0;
    this.values = 0;
    this.one = new Float64Array(1);
    this.oneWords = new Uint32Array(this.one.buffer);
  }
  addArray(array) {
    const words = new Uint32Array(array.buffer, array.byteOffset, array.length * 2);
    for (let i = 0; i < array.length; ++i) {
      const value = array[i];
      if (value !== value) continue;  // NaN
      ++this.values;
      this.low += words[2 * i];
      this.high += words[2 * i + 1];
      if (++this.pending === 1 << 20) this.fold();
    }
  }
  addValue(value) {
    if (value === null || value !== value) return;
    this.one[0] = value;
    ++this.values;
    this.low += this.oneWords[0];
    this.high += this.oneWords[1];
    if (++this.pending === 1 << 20) this.fold();
  }
  fold() {
    const carry = Math.floor(this.low / 2 ** 32);
    this.low -= carry * 2 ** 32;
    this.high = (this.high + carry) % 2 ** 32;
    this.pending = 0;
  }
  text() {
    this.fold();
    const hex = (word) => word.toString(16).padStart(8, "0");
    return hex(this.high) + hex(this.low);
  }
}

function report(sum, seconds) {
  console.log(`values ${sum.values} checksum ${sum.text()} read ${seconds.toFixed(3)} s`);
}

function readPolars() {
  // The pool size is read once, when the library loads.
  if (threads) process.env.POLARS_MAX_THREADS = String(threads);
  const pl = require("nodejs-polars");
  // readCSV takes a string without a .csv or .tsv ending for the CSV text
  // itself, so it is given the file under such a name.
  const folder = fs.mkdtempSync(path.join(os.tmpdir(), "peer_read-"));
  const named = path.join(folder, "data.tsv");
  fs.symlinkSync(path.resolve(file), named);
  const options = { sep: "\t", skipRows: skip, hasHeader: true };
  if (threads) options.numThreads = threads;
  let frame, seconds;
  try {
    const started = performance.now();
    frame = pl.readCSV(named, options);
    seconds = (performance.now() - started) / 1000;
  } finally {
    fs.rmSync(folder, { recursive: true });
  }
  const sum = new Checksum();
  for (const name of frame.columns.filter(isChannel)) {
    const column = frame.getColumn(name);
    if (column.nullCount() !== 0) throw new Error(`polars: empty fields in ${name}`);
    sum.addArray(column.toTypedArray());
  }
  report(sum, seconds);
  if (out) {
    const writing = performance.now();
    frame.writeCSV(out, { separator: "\t" });
    console.log(`write ${((performance.now() - writing) / 1000).toFixed(3)} s`);
  }
}

async function readDuckdb() {
  const duckdb = require("@duckdb/node-api");
  const instance = await duckdb.DuckDBInstance.create(":memory:",
                                                      threads ? { threads: String(threads) } : {});
  const connection = await instance.connect();
  const quoted = "'" + file.replaceAll("'", "''") + "'";
  const started = performance.now();
  // The comment field stands only on a segment's first line: the shorter
  // lines are padded, as the other readers take them.
  await connection.run(`CREATE TABLE data AS SELECT * FROM read_csv(${quoted}, delim = '\t', ` +
                       `skip = ${skip}, header = true, null_padding = true)`);
  const seconds = (performance.now() - started) / 1000;
  const columns = (await connection.runAndReadAll("DESCRIBE data")).getRowObjects();
  const channels = columns.map((row) => row.column_name).filter(isChannel);
  for (const row of columns) {
    if (isChannel(row.column_name) && row.column_type !== "DOUBLE") {
      throw new Error(`duckdb: ${row.column_name} read as ${row.column_type}`);
    }
  }
  const result = await connection.stream(`SELECT ${channels.map((c) => `"${c}"`).join(", ")} ` +
                                         "FROM data");
  const sum = new Checksum();
  for (let chunk = await result.fetchChunk(); chunk && chunk.rowCount > 0;
       chunk = await result.fetchChunk()) {
    for (let c = 0; c < chunk.columnCount; ++c) {
      const vector = chunk.getColumnVector(c);
      for (let i = 0; i < vector.itemCount; ++i) sum.addValue(vector.getItem(i));
    }
  }
  report(sum, seconds);
}

(tool === "polars" ? Promise.resolve().then(readPolars) : readDuckdb()).catch((error) => {
  process.stderr.write(`peer_read: ${error.message}\n`);
  process.exit(1);
});
