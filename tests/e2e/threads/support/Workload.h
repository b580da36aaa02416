// What the threaded test host does and compares: files of several shapes
// written through the client, everything a file holds read back in chunks,
// the outcome of opening a damaged file, and the process's open descriptors.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "host/Client.h"

namespace psm::e2e {

// The layout of a generated file.
struct Shape {
  int groups;
  int channels;  // per group
  int values;    // per channel
  bool comma;    // comma delimiter instead of Tab
  bool multiHeadings;
};

// The shapes of the test host's files, each different from the others.
// Without multi headings a file holds one group only.
const std::vector<Shape>& Shapes();

// A plan of `shape`, its values and names drawn from `seed`, with a fixed
// date so that two writes of one plan give the same bytes.
host::MeasurementSpec Plan(const Shape& shape, int seed);
host::CreateOptions Options(const Shape& shape);

// Everything a file shows: root, groups, channels with their properties, and
// every channel's values read in chunks of `chunk`.
struct Snapshot {
  std::vector<std::string> texts;
  std::vector<std::vector<double>> values;
};
Snapshot ReadEverything(host::Client& client, const std::string& path, uint64_t chunk);

// Equal texts and values (bit for bit, NaN matching NaN).
testing::AssertionResult SameSnapshot(const Snapshot& expected, const Snapshot& actual);
// The values of a plan, in the order ReadEverything lists them.
std::vector<std::vector<double>> PlannedValues(const host::MeasurementSpec& plan);

// "error CODE: MESSAGE" when opening or reading the file fails, else "read"
// and the number of values.
std::string Outcome(host::Client& client, const std::string& path);

// Runs `work(i)` for i below `n` on `n` threads that start together; a
// failure on a thread comes back as its text, "" where there was none.
std::vector<std::string> OnThreads(int n, const std::function<void(int)>& work);

// The process's open file descriptors, by number and target.
std::set<std::string> OpenDescriptors();

}  // namespace psm::e2e
