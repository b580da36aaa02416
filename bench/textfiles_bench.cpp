// Reading a generated 100 MB tab-separated numeric file through the block
// reader: every token, every token as a double line by line, and the doubles
// column by column as the column reader fetches them; beside them a bare
// split-and-from_chars loop over the same bytes as the yardstick.

#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "hx/dsc/StringBase.h"
#include "util/binaryfiles/IFileIO.h"
#include "util/textfiles/ICsvBlock.h"
#include "util/textfiles/ICsvChannels.h"

namespace {

using hx::util::file::CharSet;
using hx::util::file::ICsvBlock;
using hx::util::file::IFileIO;

constexpr uint64_t kFileBytes = 100ull * 1000 * 1000;
constexpr int kColumns = 8;

// The generated file, made once and removed at exit.
class DataFile {
 public:
  static const DataFile& Get() {
    static const DataFile file;
    return file;
  }
  DataFile(const DataFile&) = delete;
  DataFile& operator=(const DataFile&) = delete;
  ~DataFile() {
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

  const std::string& Path() const { return path_; }
  uint64_t Size() const { return size_; }
  uint64_t Lines() const { return lines_; }

 private:
  DataFile()
      : path_((std::filesystem::temp_directory_path() / "psm_textfiles_bench.tsv").string()) {
    std::ofstream out(path_, std::ios::binary | std::ios::trunc);
    std::mt19937_64 random(20240607);
    std::uniform_real_distribution<double> sample(-1000.0, 1000.0);
    std::string line;
    char text[32];
    while (size_ < kFileBytes) {
      line.clear();
      for (int column = 0; column < kColumns; ++column) {
        // Measurement-like values with 1 to 6 decimals.
        const int decimals = 1 + static_cast<int>(random() % 6);
        const int length = std::snprintf(text, sizeof text, "%.*f", decimals, sample(random));
        line.append(text, static_cast<size_t>(length));
        line.push_back(column + 1 < kColumns ? '\t' : '\n');
      }
      out.write(line.data(), static_cast<std::streamsize>(line.size()));
      size_ += line.size();
      ++lines_;
    }
  }

  std::string path_;
  uint64_t size_ = 0;
  uint64_t lines_ = 0;
};

// A block over the file as the measurement file model opens data files:
// system code page, separators tab and comma, whitespace space.
class Block {
 public:
  Block() {
    const hx::dsc::WString name(DataFile::Get().Path().c_str());
    file_ = hx::util::file::CreateFileIO(name, true);
    block_ = hx::util::file::CreateCsvBlock(file_, hx::util::file::kEncodingAnsi, 0, u'\t');
    block_->SetSeparators(CharSet{u'\t', u','});
    block_->SetWhitespace(CharSet{u' '});
  }
  Block(const Block&) = delete;
  Block& operator=(const Block&) = delete;
  ~Block() {
    block_->Release();
    file_->Release();
  }
  ICsvBlock* operator->() const { return block_; }
  ICsvBlock* get() const { return block_; }

 private:
  IFileIO* file_ = nullptr;
  ICsvBlock* block_ = nullptr;
};

void SetBytes(benchmark::State& state, uint64_t bytesPerIteration) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytesPerIteration));
}

// Every token of every line, without conversion.
void BM_BlockEveryToken(benchmark::State& state) {
  const DataFile& data = DataFile::Get();
  for (auto _ : state) {
    Block block;
    uint64_t tokens = 0;
    do {
      while (block->SkipToken()) ++tokens;
    } while (block->NextLine());
    if (tokens != data.Lines() * kColumns) state.SkipWithError("wrong token count");
    benchmark::DoNotOptimize(tokens);
  }
  SetBytes(state, data.Size());
}

// Every token of every line as a double.
void BM_BlockEveryTokenAsDouble(benchmark::State& state) {
  const DataFile& data = DataFile::Get();
  for (auto _ : state) {
    Block block;
    double sum = 0;
    uint64_t values = 0;
    do {
      double value = 0;
      while (block->GetNextToken(value) != 1) {
        sum += value;
        ++values;
      }
    } while (block->NextLine());
    if (values != data.Lines() * kColumns) state.SkipWithError("wrong value count");
    benchmark::DoNotOptimize(sum);
  }
  SetBytes(state, data.Size());
}

// One column at a time from the start of the file, as the column reader
// reads a channel: skip the tokens before the column, read one double, go
// to the next line. Every pass reads the whole file, so the bytes counted
// are the file's size per column read.
void BM_BlockColumnByColumnAsDouble(benchmark::State& state) {
  const DataFile& data = DataFile::Get();
  const uint64_t columns = static_cast<uint64_t>(state.range(0));
  for (auto _ : state) {
    Block block;
    double sum = 0;
    for (uint64_t column = 0; column < columns; ++column) {
      block->Seek(0);
      uint64_t values = 0;
      do {
        double value = 0;
        block->SkipTokens(column);
        if (block->GetNextToken(value) == 0) ++values;
        sum += value;
      } while (block->SkipLine());
      if (values != data.Lines()) state.SkipWithError("wrong value count");
    }
    benchmark::DoNotOptimize(sum);
  }
  SetBytes(state, data.Size() * columns);
}

// The same through the column reader, in chunks of 65536 values that resume
// where the previous chunk stopped, as a channel's values are fetched.
void BM_ChannelsColumnByColumnAsDouble(benchmark::State& state) {
  const DataFile& data = DataFile::Get();
  const uint64_t columns = static_cast<uint64_t>(state.range(0));
  constexpr uint64_t kChunk = 65536;
  std::vector<double> values(kChunk);
  for (auto _ : state) {
    Block block;
    hx::util::file::ICsvChannels* channels =
        hx::util::file::CreateCsvChannels(0, block.get(), data.Lines());
    double sum = 0;
    for (uint64_t column = 0; column < columns; ++column) {
      uint64_t total = 0;
      for (uint64_t line = 0; line < data.Lines(); line += kChunk) {
        uint64_t read = 0;
        channels->ReadDoubles(column, line, kChunk, read, values.data());
        for (uint64_t i = 0; i < read; ++i) sum += values[i];
        total += read;
      }
      if (total != data.Lines()) state.SkipWithError("wrong value count");
    }
    channels->Release();
    benchmark::DoNotOptimize(sum);
  }
  SetBytes(state, data.Size() * columns);
}

// The yardstick: the file read in 512 KiB blocks, split at tabs and line
// feeds, each field converted with std::from_chars.
void BM_BareSplitAndFromChars(benchmark::State& state) {
  const DataFile& data = DataFile::Get();
  std::vector<char> buffer(524288);
  for (auto _ : state) {
    std::FILE* file = std::fopen(data.Path().c_str(), "rb");
    if (file == nullptr) {
      state.SkipWithError("cannot open the data file");
      break;
    }
    double sum = 0;
    uint64_t values = 0;
    size_t kept = 0;  // the unfinished field carried to the next block
    for (;;) {
      const size_t read = std::fread(buffer.data() + kept, 1, buffer.size() - kept, file);
      const size_t end = kept + read;
      const char* field = buffer.data();
      const char* const last = buffer.data() + end;
      for (const char* c = field; c < last; ++c) {
        if (*c == '\t' || *c == '\n') {
          double value = 0;
          std::from_chars(field, c, value);
          sum += value;
          ++values;
          field = c + 1;
        }
      }
      kept = static_cast<size_t>(last - field);
      std::copy(field, last, buffer.data());
      if (read == 0) break;
    }
    std::fclose(file);
    if (values != data.Lines() * kColumns) state.SkipWithError("wrong value count");
    benchmark::DoNotOptimize(sum);
  }
  SetBytes(state, data.Size());
}

BENCHMARK(BM_BlockEveryToken)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BlockEveryTokenAsDouble)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BlockColumnByColumnAsDouble)
    ->Arg(kColumns)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_ChannelsColumnByColumnAsDouble)
    ->Arg(kColumns)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_BareSplitAndFromChars)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
