/*
 * Builds repeatable measurement plans, reads files back as comparable snapshots and runs work on
 * several threads at once. A shape and a seed become a plan, a client writes it, and
 * ReadEverything turns the file into texts and values that SameSnapshot compares. A plan depends
 * on its shape and seed alone, so the same pair can be written again elsewhere and compared byte
 * for byte.
 */
#include "e2e/threads/support/Workload.h"

#include <filesystem>
#include <latch>
#include <system_error>
#include <thread>

#include "e2e/support/Compare.h"

namespace psm::e2e {

// The second is long enough for the library to decode it on several threads.
const std::vector<Shape>& Shapes() {
  // Tests pick shapes by index: the writers take the first four, and index 7 must stay the one
  // with two groups of five channels.
  static const std::vector<Shape> shapes = {
      {1, 1, 6000, false, true},  {1, 6, 40000, false, true}, {3, 2, 2000, true, true},
      {1, 4, 1500, false, false}, {1, 16, 400, true, false},  {4, 1, 3000, false, true},
      {1, 3, 1, true, true},      {2, 5, 2200, true, true},
  };
  return shapes;
}

namespace {

// `prefix` and the numbers, joined by '_'. (GCC 12 warns wrongly about
// chains of + that start with a literal.)
std::string Name(std::string prefix, std::initializer_list<int> numbers) {
  // A prefix ending in a space gets no underscore before the first number: "plan " with 3 gives
  // "plan 3", while "G" with 3 and 1 gives "G_3_1". The prefix must not be empty, because back()
  // is called on it.
  for (int n : numbers) prefix.append(prefix.back() == ' ' ? "" : "_").append(std::to_string(n));
  return prefix;
}

}  // namespace

host::MeasurementSpec Plan(const Shape& shape, int seed) {
  host::MeasurementSpec plan;
  plan.description = Name("plan ", {seed});
  plan.author = Name("thread ", {seed % 5});
  plan.dateTime = {2024, 3, 5, 14, 7, seed % 60, 0.25, true};
  for (int g = 0; g < shape.groups; ++g) {
    host::GroupSpec group{Name("G", {seed, g}), {}};
    for (int c = 0; c < shape.channels; ++c) {
      host::ChannelSpec channel;
      channel.name = Name("C", {c});
      if (c % 2) channel.unit.push_back('V');
      channel.deltaX = 0.001 * (c + 1);
      channel.x0 = -0.5 * g;
      // Values of several magnitudes and signs, none representable in few
      // digits, so that a value read in the wrong place shows.
      for (int i = 0; i < shape.values; ++i) {
        // The remainder applies to the product with i only, so i = 1 adds 485818. The product
        // needs 64 bits: at i = 39999 it is far beyond the range of an int.
        const int64_t mixed =
            seed * 7919 + g * 104729 + c * 1299709 + int64_t{i} * 15485863 % 1000003;
        const double v = static_cast<double>(mixed) / ((c % 3) ? 1024.0 : -3.0);
        // Values 13, 110, 207 and so on are scaled up, which puts very large numbers among
        // ordinary ones.
        channel.values.push_back(i % 97 == 13 ? v * 1e12 : v);
      }
      group.channels.push_back(std::move(channel));
    }
    plan.groups.push_back(std::move(group));
  }
  return plan;
}

host::CreateOptions Options(const Shape& shape) {
  return {shape.comma, shape.multiHeadings};
}

Snapshot ReadEverything(host::Client& client, const std::string& path, uint64_t chunk) {
  Snapshot snapshot;
  const auto file = client.Open(path);
  const host::RootInfo& root = file->Root();
  snapshot.texts.push_back(root.name + "|" + root.description + "|" + root.author + "|" +
                           host::FormatDateTime(root.dateTime));
  for (size_t g = 0; g < file->Groups().size(); ++g) {
    const host::GroupInfo& group = file->Groups()[g];
    snapshot.texts.push_back("group " + group.name);
    for (size_t c = 0; c < group.channels.size(); ++c) {
      const host::ChannelInfo& ch = group.channels[c];
      snapshot.texts.push_back(ch.name + "|" + ch.unit + "|" + std::to_string(ch.valueCount) + "|" +
                               std::to_string(ch.samples) + "|" + std::to_string(ch.x0) + "|" +
                               std::to_string(ch.deltaX) + "|" + ch.xName + "|" + ch.xUnit + "|" +
                               host::FormatDateTime(ch.startTime));
      std::vector<double> values;
      // The blocks are appended in the order they arrive, so reads with different chunk sizes can
      // be compared with each other.
      file->ReadAll(g, c, chunk,
                    [&](const double* v, size_t n) { values.insert(values.end(), v, v + n); });
      snapshot.values.push_back(std::move(values));
    }
  }
  return snapshot;
}

// Texts are compared before values, so a wrong name or count is reported ahead of the numbers.
// When one list of texts is merely longer, the loop finds no difference and the two sizes are
// reported instead.
testing::AssertionResult SameSnapshot(const Snapshot& expected, const Snapshot& actual) {
  if (expected.texts != actual.texts) {
    for (size_t i = 0; i < std::min(expected.texts.size(), actual.texts.size()); ++i) {
      if (expected.texts[i] != actual.texts[i])
        return testing::AssertionFailure()
               << "text " << i << ": " << actual.texts[i] << " instead of " << expected.texts[i];
    }
    return testing::AssertionFailure()
           << actual.texts.size() << " texts instead of " << expected.texts.size();
  }
  if (expected.values.size() != actual.values.size())
    return testing::AssertionFailure()
           << actual.values.size() << " channels instead of " << expected.values.size();
  for (size_t c = 0; c < expected.values.size(); ++c) {
    auto same = SameValues(expected.values[c], actual.values[c]);
    if (!same) return same << " (channel " << c << ")";
  }
  return testing::AssertionSuccess();
}

// Channels come out group after group, the same flat order as the values of a snapshot, so both
// can be indexed alike.
std::vector<std::vector<double>> PlannedValues(const host::MeasurementSpec& plan) {
  std::vector<std::vector<double>> values;
  for (const auto& group : plan.groups)
    for (const auto& channel : group.channels) values.push_back(channel.values);
  return values;
}

// Gives "read 6000" for a file with 6000 values over all its channels, or a line starting with
// "error ", which the tests look for. Only host::Error becomes a text; other exceptions go on to
// the caller.
std::string Outcome(host::Client& client, const std::string& path) {
  try {
    const Snapshot snapshot = ReadEverything(client, path, 1000);
    size_t n = 0;
    for (const auto& values : snapshot.values) n += values.size();
    return "read " + std::to_string(n);
  } catch (const host::Error& e) {
    return "error " + std::to_string(e.Code()) + ": " + e.Message();
  }
}

std::vector<std::string> OnThreads(int n, const std::function<void(int)>& work) {
  std::vector<std::string> failures(n);
  std::latch start(n);
  std::vector<std::thread> threads;
  for (int i = 0; i < n; ++i) {
    threads.emplace_back([&, i] {
      // No thread starts its work before all n have arrived here, which makes the calls overlap.
      start.arrive_and_wait();
      try {
        work(i);
      } catch (const std::exception& e) {
        // Each thread writes only its own slot, so no lock is needed, and the joins come before
        // the result is read. An exception not derived from std::exception would end the program.
        failures[i] = e.what();
      }
    });
  }
  for (auto& t : threads) t.join();
  return failures;
}

std::set<std::string> OpenDescriptors() {
  namespace fs = std::filesystem;
  std::set<std::string> open;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd", ec)) {
    const fs::path target = fs::read_symlink(entry.path(), ec);
    // The listing's own descriptor is among them; it takes the same number
    // each time while the others stay the same.
    if (ec) continue;
    // Number and target are kept together, so a number reused for a different file also shows as a
    // change.
    open.insert(entry.path().filename().string() + " " + target.string());
  }
  return open;
}

}  // namespace psm::e2e
