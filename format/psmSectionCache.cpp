#include "format/psmSectionCache.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <memory>
#include <new>
#include <optional>

#include "format/psmDataNumericFormat.h"
#include "hx/dsc/osdep/winapi/SystemCalls.h"
#include "util/binaryfiles/Exception.h"
#include "util/textfiles/CachedFileIO.h"
#include "util/textfiles/CsvFormatterImp.h"

namespace hx {

namespace {

// Decodes `count` lines from the block's current line on into
// targets[k][offset ...]; false when the block has fewer lines.
bool DecodeLines(util::file::ICsvBlock& block, uint64_t count, uint64_t offset,
                 const std::vector<double*>& targets, util::file::ICsvFormatter* formatter,
                 double noValue) {
  return util::file::CsvLineDoubles(block).ReadLines(targets, offset, count, noValue, formatter);
}

// Ranges per thread: some threads get slower lines or less of the machine.
constexpr uint64_t kRangesPerThread = 4;

template <class T>
struct Released {
  void operator()(T* object) const {
    if (object != nullptr) object->Release();
  }
};
template <class T>
using Held = std::unique_ptr<T, Released<T>>;

// The buffers a range decodes a piece of lines into before it goes to the
// scratch file, and the view it is written through.
struct ScratchPiece {
  std::vector<dsc::LargeArray<double>> buffers;
  std::vector<double*> targets;
  Held<util::file::IFileIO> writer;
};

}  // namespace

std::atomic<uint64_t> psmSectionCache::processBytes_{0};

uint64_t psmSectionCache::DefaultBudget() {
  const char* text = dsc::osdep::winapi::GetSystemCalls().getenv("PSM_DECODE_MEMORY");
  if (text == nullptr) return kDefaultBudget;
  uint64_t mebibytes = 0;
  const char* end = text + std::char_traits<char>::length(text);
  const auto [stop, error] = std::from_chars(text, end, mebibytes);
  if (error != std::errc() || stop != end || mebibytes > (UINT64_MAX >> 20)) return kDefaultBudget;
  return mebibytes << 20;
}

bool psmSectionCache::Fill(util::file::ICsvBlock& block, util::file::IFileIO* file, uint64_t start,
                           uint64_t lines, const psmLineStarts& lineStarts,
                           const std::vector<bool>& decode, util::file::ICsvFormatter* formatter,
                           double noValue) {
  if (held_ != 0 && lines != lines_) Clear();
  std::vector<bool> fresh(decode.size(), false);
  uint64_t wanted = 0;
  for (size_t k = 0; k < decode.size(); ++k) {
    fresh[k] = decode[k] && !Holds(k);
    wanted += fresh[k] ? 1 : 0;
  }
  if (lines == 0 || wanted == 0) return false;
  if (columns_.size() < decode.size()) columns_.resize(decode.size());
  const Pass pass{block, file, formatter, noValue, lineStarts, start, lines};
  // Fields after the last decoded one are not looked at.
  const size_t last = static_cast<size_t>(
      fresh.size() - (std::find(fresh.rbegin(), fresh.rend(), true) - fresh.rbegin()));

  // The first fresh columns that fit the budget, which every section of the
  // process shares, stay in memory; the others go to the scratch file.
  const uint64_t columnBytes = lines <= UINT64_MAX / sizeof(double) ? lines * sizeof(double) : 0;
  uint64_t inMemory = 0;
  if (columnBytes != 0) {
    const uint64_t held = processBytes_.load();
    const uint64_t room = held < budget_ ? (budget_ - held) / columnBytes : 0;
    inMemory = std::min(room, wanted);
    if (processBytes_.fetch_add(inMemory * columnBytes) + inMemory * columnBytes > budget_) {
      // Another section took the room meanwhile.
      processBytes_.fetch_sub(inMemory * columnBytes);
      inMemory = 0;
    }
  }
  // With every column in memory, refused memory and failures of the pass
  // are the caller's (refused memory: the section is read column by column);
  // beyond the budget the columns refused go to the scratch file too, and a
  // failing scratch file makes the section be read column by column.
  const bool allInMemory = inMemory == wanted;
  std::vector<dsc::LargeArray<double>> memory(last);
  std::vector<uint64_t> slots(last, kNoSlot);
  uint64_t slot = slots_;
  uint64_t kept = 0;
  for (size_t k = 0; k < last; ++k) {
    if (!fresh[k]) continue;
    if (kept < inMemory) {
      memory[k] = dsc::LargeArray<double>::Make(lines);
      if (memory[k]) {
        ++kept;
        continue;
      }
      if (allInMemory) {
        processBytes_.fetch_sub(inMemory * columnBytes);
        return false;
      }
    }
    slots[k] = slot++;
  }
  // Gives back the room of columns not kept after all.
  processBytes_.fetch_sub((inMemory - kept) * columnBytes);
  const uint64_t spilled = slot - slots_;
  auto giveBack = [&] {
    processBytes_.fetch_sub(kept * columnBytes);
    if (held_ == 0) Clear();
    return false;
  };
  try {
    if (spilled != 0 && !scratch_) scratch_.emplace();
    util::file::IFileIO* scratch = spilled != 0 ? scratch_->Get() : nullptr;
    // Each range is decoded a piece at a time: the columns kept in memory
    // straight into their place, the others into buffers of the range's own
    // that are written out after each piece; all pieces at once take at most
    // the window's memory. Without such columns a range is one piece.
    auto pieceOf = [&](const Range& range, Worker& worker) -> std::optional<Piece> {
      const uint64_t share = windowBytes_ / std::min<uint64_t>(worker.ranges, threads_);
      const uint64_t pieceLines =
          spilled == 0 ? range.count : std::max<uint64_t>(1, share / sizeof(double) / spilled);
      auto state = std::make_shared<ScratchPiece>();
      state->buffers.resize(last);
      state->targets.assign(last, nullptr);
      for (size_t k = 0; k < last; ++k) {
        if (slots[k] == kNoSlot) continue;
        state->buffers[k] = dsc::LargeArray<double>::Make(pieceLines);
        if (!state->buffers[k]) throw std::bad_alloc();
      }
      // Pieces written from several threads at once go through views.
      if (spilled != 0 && worker.ranges > 1) {
        state->writer.reset(scratch->CreateConcurrentWriter());
        if (!state->writer) return std::nullopt;
      }
      util::file::IFileIO* out = state->writer ? state->writer.get() : scratch;
      return Piece{pieceLines,
                   [state, &memory, &slots](uint64_t first, uint64_t) {
                     for (size_t k = 0; k < state->targets.size(); ++k) {
                       if (memory[k]) state->targets[k] = memory[k].get() + first;
                       if (slots[k] != kNoSlot) state->targets[k] = state->buffers[k].get();
                     }
                     return Chunk{&state->targets, 0};
                   },
                   [state, out, &slots, lines](uint64_t first, uint64_t count) {
                     for (size_t k = 0; k < state->targets.size(); ++k) {
                       if (slots[k] == kNoSlot) continue;
                       out->WriteAt((slots[k] * lines + first) * sizeof(double),
                                    count * sizeof(double),
                                    reinterpret_cast<const uint8_t*>(state->targets[k]));
                     }
                   }};
    };
    if (!Decode(pass, pieceOf)) return giveBack();
  } catch (const util::file::Exception&) {
    if (allInMemory) {
      giveBack();
      throw;
    }
    // A full disk or a failing scratch file: read the columns from the file.
    return giveBack();
  } catch (const std::bad_alloc&) {
    if (allInMemory) {
      giveBack();
      throw;
    }
    return giveBack();
  } catch (...) {
    giveBack();
    throw;
  }
  for (size_t k = 0; k < last; ++k) {
    if (memory[k]) columns_[k].values = std::move(memory[k]);
    if (slots[k] != kNoSlot) columns_[k].slot = slots[k];
  }
  slots_ = slot;
  lines_ = lines;
  held_ += wanted;
  return true;
}

bool psmSectionCache::DecodeInto(util::file::ICsvBlock& block, util::file::IFileIO* file,
                                 uint64_t start, uint64_t lines, const psmLineStarts& lineStarts,
                                 uint64_t column, util::file::ICsvFormatter* formatter,
                                 double noValue, double* out) {
  if (lines == 0) return false;
  const Pass pass{block, file, formatter, noValue, lineStarts, start, lines};
  // Shared by all ranges: each writes its own lines.
  std::vector<double*> targets(column + 1, nullptr);
  targets[column] = out;
  return Decode(pass, [&](const Range& range, Worker&) -> std::optional<Piece> {
    return Piece{range.count,
                 [&](uint64_t first, uint64_t) {
                   return Chunk{&targets, first};
                 },
                 [](uint64_t, uint64_t) {}};
  });
}

std::vector<psmSectionCache::Range> psmSectionCache::CutRanges(const Pass& pass) {
  const uint64_t lines = pass.lines;
  std::vector<Range> ranges;
  if (threads_ <= 1 || pass.file == nullptr || lines < 2 * rangeLines_) {
    ranges.push_back({0, lines, pass.start});
    return ranges;
  }
  const uint64_t parts = uint64_t{threads_} * kRangesPerThread;
  uint64_t step = std::max(rangeLines_, (lines + parts - 1) / parts);
  if (!pass.lineStarts.Empty()) {
    // Ranges that start at noted lines need no pass to find them: each goes
    // from the noted line at or before its share's start.
    std::vector<Range> noted;
    for (uint64_t want = 0; want < lines; want += step) {
      const psmLineStart at = pass.lineStarts.AtOrBefore(want, pass.start);
      if (noted.empty() || at.line > noted.back().first) {
        noted.push_back({at.line, 0, at.position});
      }
    }
    for (size_t i = 0; i < noted.size(); ++i) {
      noted[i].count = (i + 1 < noted.size() ? noted[i + 1].first : lines) - noted[i].first;
    }
    if (noted.size() > 1) return noted;
  }
  // Where each range starts, found by passing over whole lines, which costs
  // little next to reading their fields.
  pass.block.Seek(pass.start);
  for (uint64_t first = 0; first < lines; first += step) {
    if (first != 0 && pass.block.SkipLinesCount(step) != step) {
      // Fewer lines than counted: one thread finds out how many.
      ranges.assign(1, {0, lines, pass.start});
      return ranges;
    }
    ranges.push_back({first, std::min(step, lines - first), pass.block.GetPosition()});
  }
  return ranges;
}

bool psmSectionCache::Decode(const Pass& pass, const PieceOf& pieceOf) {
  const std::vector<Range> ranges = CutRanges(pass);
  lastRanges_ = ranges.size();
  // One range's lines, piece by piece, with the worker's block and numbers.
  auto run = [&](const Range& range, Worker& worker) {
    const std::optional<Piece> piece = pieceOf(range, worker);
    if (!piece) return false;
    worker.block->Seek(range.position);
    for (uint64_t offset = 0; offset < range.count; offset += piece->lines) {
      const uint64_t count = std::min(piece->lines, range.count - offset);
      if (offset != 0 && !worker.block->NextLine()) return false;
      const Chunk chunk = piece->targets(range.first + offset, count);
      if (!DecodeLines(*worker.block, count, chunk.offset, *chunk.targets, worker.formatter,
                       pass.noValue)) {
        return false;
      }
      piece->done(range.first + offset, count);
    }
    return true;
  };
  if (ranges.size() > 1) {
    if (!pool_) pool_ = dsc::ThreadPool::Acquire();
    util::file::CachedFileIO::ProvideSpareBuffers(std::min<size_t>(ranges.size(), threads_));
    std::atomic<bool> complete{true};
    std::atomic<size_t> next{0};
    // Each task decodes range after range with a block and numbers of its
    // own: a fresh block for every range would map, touch and unmap new
    // buffers each time.
    pool_->Run(std::min<size_t>(ranges.size(), threads_), threads_, [&](size_t) {
      Held<util::file::IFileIO> view(pass.file->CreateConcurrentReader());
      Held<util::file::ICsvBlock> reader(
          view ? util::file::CreateCsvBlockLike(pass.block, view.get()) : nullptr);
      if (!reader) {
        complete = false;
        return;
      }
      // Numbers as the data lines read them, with this thread's own buffers.
      util::file::CsvFormatterImp numbers;
      numbers.SetNumericFormat(psmDataNumericFormat::Create(reader->GetNumericFormat()));
      const std::vector<char16_t>& marker = pass.formatter->GetNoValueString();
      if (!marker.empty()) numbers.SetNoValueString(dsc::WString(marker.data(), marker.size()));
      Worker worker{reader.get(), &numbers, ranges.size()};
      for (size_t index = next++; index < ranges.size(); index = next++) {
        if (!run(ranges[index], worker)) complete = false;
      }
    });
    if (complete) return true;
  }
  // On the caller's thread, in one range.
  lastRanges_ = 1;
  Worker worker{&pass.block, pass.formatter, 1};
  return run({0, pass.lines, pass.start}, worker);
}

void psmSectionCache::Copy(uint64_t column, uint64_t first, uint64_t count, double* out) {
  const Column& held = columns_[column];
  if (held.values) {
    // The host's array is fresh memory whose first touch the threads share:
    // on one thread, copying out a large file's columns follows their decode
    // as the longest serial stretch of the read.
    const size_t bytes = count * sizeof(double);
    if (pool_ && dsc::ThreadPool::CopiesOnThreads(bytes, threads_)) {
      pool_->Copy(out, held.values.get() + first, bytes, threads_);
    } else {
      std::copy_n(held.values.get() + first, count, out);
    }
    return;
  }
  scratch_->Get()->ReadAt((held.slot * lines_ + first) * sizeof(double), count * sizeof(double),
                          reinterpret_cast<uint8_t*>(out));
}

void psmSectionCache::CopyPeriodic(uint64_t column, uint64_t first, uint64_t count,
                                   uint64_t samples, uint64_t period, double* out) {
  const Column& held = columns_[column];
  // From the scratch file the lines are read a stretch at a time, not a
  // run of `samples` values per request.
  constexpr uint64_t kStretch = 65536;
  std::vector<double> stretch;
  uint64_t stretchFirst = 0;
  for (uint64_t i = 0; i < count;) {
    const uint64_t value = first + i;
    const uint64_t offset = value % samples;
    const uint64_t index = value / samples * period + offset;
    uint64_t n = std::min(count - i, samples - offset);
    if (held.values) {
      std::copy_n(held.values.get() + index, n, out + i);
    } else {
      if (stretch.empty() || index < stretchFirst || index >= stretchFirst + stretch.size()) {
        stretchFirst = index;
        stretch.resize(std::min(kStretch, lines_ - index));
        Copy(column, stretchFirst, stretch.size(), stretch.data());
      }
      n = std::min(n, stretchFirst + stretch.size() - index);
      std::copy_n(stretch.data() + (index - stretchFirst), n, out + i);
    }
    i += n;
  }
}

void psmSectionCache::Free(dsc::LargeArray<double>& values) {
  if (!values) return;
  if (pool_ && threads_ > 1) {
    try {
      auto block = std::make_shared<dsc::LargeArray<double>>(std::move(values));
      pool_->Post([block] { block->Reset(); });
      return;
    } catch (const std::bad_alloc&) {
      // Freed here.
    }
  }
  values.Reset();
}

void psmSectionCache::Release(uint64_t column) {
  if (!Holds(column)) return;
  Column& held = columns_[column];
  if (held.values) processBytes_.fetch_sub(lines_ * sizeof(double));
  Free(held.values);
  held.slot = kNoSlot;
  if (--held_ == 0) Clear();
}

void psmSectionCache::Clear() {
  for (Column& column : columns_) {
    if (column.values) processBytes_.fetch_sub(lines_ * sizeof(double));
    Free(column.values);
  }
  std::vector<Column>().swap(columns_);
  scratch_.reset();
  slots_ = 0;
  lines_ = 0;
  held_ = 0;
}

}  // namespace hx
