/*
 * Implements the two Windows code page conversions for 1252, US-ASCII and 932. Each entry point
 * checks its arguments, resolves the code page and passes the input to one converter, which sends
 * its results to an Output that stores or merely counts them. 1252 and ASCII are converted by
 * table and comparison, 932 by iconv with descriptors kept per thread. The converter's Status and
 * the count then go to Finish, which produces the return value and the last error.
 */
#include "hx/dsc/osdep/winapi/CodePage.h"

#include <iconv.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstring>

#include "hx/dsc/osdep/winapi/Error.h"

namespace hx::dsc::osdep::winapi {

namespace {

// Marks a byte without a character. CharacterAttributes::Widen compares against the same value as
// a literal, so the two must stay equal.
constexpr char16_t kUnassigned = 0xFFFF;

// Bytes 0x80..0x9F of code page 1252; 0x00..0x7F and 0xA0..0xFF are the
// units of equal value.
constexpr char16_t kWindows1252High[32] = {
    0x20AC,      kUnassigned, 0x201A, 0x0192, 0x201E, 0x2026,      0x2020, 0x2021,       // 80-87
    0x02C6,      0x2030,      0x0160, 0x2039, 0x0152, kUnassigned, 0x017D, kUnassigned,  // 88-8F
    kUnassigned, 0x2018,      0x2019, 0x201C, 0x201D, 0x2022,      0x2013, 0x2014,       // 90-97
    0x02DC,      0x2122,      0x0161, 0x203A, 0x0153, kUnassigned, 0x017E, 0x0178,       // 98-9F
};

// Where converted units or bytes go: into the caller's buffer, or only
// counted when there is none (the sizing call).
template <class Unit>
class Output {
 public:
  // A null pointer selects counting. The entry points also pass null when the caller's length is
  // 0, so a stored pointer comes with a capacity above 0.
  Output(Unit* out, int capacity) : out_(out), capacity_(out ? static_cast<size_t>(capacity) : 0) {}

  // False when the caller's buffer is full.
  bool Put(Unit unit) {
    // The limit applies only when storing; a counting pass accepts every unit, so its count is the
    // size the writing pass needs.
    if (out_ != nullptr) {
      if (count_ >= capacity_) return false;
      out_[count_] = unit;
    }
    ++count_;
    return true;
  }

  size_t Count() const { return count_; }

 private:
  Unit* out_;
  size_t capacity_;
  size_t count_ = 0;
};

enum class Status { kOk, kBufferFull, kInvalidInput, kUnavailable };

int Fail(uint32_t error) {
  SetLastError(error);
  return 0;
}

// Success with a nonzero count leaves the last error as it was, so callers must test the result
// before reading it. After a full buffer the result is 0, although the units that fitted are
// already in the caller's buffer.
int Finish(Status status, size_t count) {
  switch (status) {
    case Status::kOk:
      // The count can outgrow the int result even though the input length fitted one, since a unit
      // may take two bytes in 932.
      if (count > static_cast<size_t>(INT_MAX)) return Fail(ERROR_INVALID_PARAMETER);
      // Every byte dropped: 0, told apart from a failure by last error 0.
      if (count == 0) SetLastError(ERROR_SUCCESS);
      return static_cast<int>(count);
    case Status::kBufferFull:
      return Fail(ERROR_INSUFFICIENT_BUFFER);
    case Status::kInvalidInput:
      return Fail(ERROR_NO_UNICODE_TRANSLATION);
    case Status::kUnavailable:
      break;
  }
  return Fail(ERROR_INVALID_PARAMETER);
}

// One iconv descriptor per direction and thread, opened on first use.
class IconvHandle {
 public:
  IconvHandle(const char* to, const char* from) : to_(to), from_(from) {}
  // A copy would own the same descriptor and close it a second time.
  IconvHandle(const IconvHandle&) = delete;
  IconvHandle& operator=(const IconvHandle&) = delete;
  ~IconvHandle() {
    if (cd_ != Invalid()) iconv_close(cd_);
  }

  // The descriptor in its initial state; Invalid() when unavailable.
  iconv_t Get() {
    // A failed open leaves cd_ invalid, so the next call tries again. A descriptor already open is
    // reset by the call with null arguments, which clears any state left by a conversion that
    // stopped midway.
    if (cd_ == Invalid()) {
      cd_ = iconv_open(to_, from_);
    } else {
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    return cd_;
  }

  static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }

 private:
  const char* to_;
  const char* from_;
  iconv_t cd_ = Invalid();
};

IconvHandle& Cp932ToUtf16() {
  // A descriptor carries conversion state, so threads must not share one; it is closed when its
  // thread ends. Naming the byte order keeps iconv from writing a byte order mark, and the output
  // is then read directly as char16_t, which relies on a little-endian host.
  thread_local IconvHandle handle("UTF-16LE", "CP932");
  return handle;
}

IconvHandle& Utf16ToCp932() {
  thread_local IconvHandle handle("CP932", "UTF-16LE");
  return handle;
}

// Unassigned bytes are skipped unless strict: 0x41 0x81 0x42 gives the two units "AB". The output
// may thus be shorter than the input, even empty.
Status BytesTo1252(const unsigned char* in, size_t n, bool strict, Output<char16_t>& out) {
  for (size_t i = 0; i < n; ++i) {
    const char16_t unit = Windows1252ToUnit(in[i]);
    if (unit == kUnassigned) {
      if (strict) return Status::kInvalidInput;
      continue;
    }
    if (!out.Put(unit)) return Status::kBufferFull;
  }
  return Status::kOk;
}

// Unlike in 1252, a byte without a character is replaced and not dropped, so lenient output has
// one unit per byte.
Status BytesToAscii(const unsigned char* in, size_t n, bool strict, Output<char16_t>& out) {
  for (size_t i = 0; i < n; ++i) {
    if (in[i] >= 0x80 && strict) return Status::kInvalidInput;
    if (!out.Put(in[i] < 0x80 ? static_cast<char16_t>(in[i]) : u'?')) return Status::kBufferFull;
  }
  return Status::kOk;
}

// Converts piecewise through a local chunk, so counting and storing take the same path. Each round
// drains the chunk into the Output before it looks at the error, which keeps a replacement '?'
// behind the units converted ahead of it. For 0x41 0x82, the lead byte has no trail byte, so the
// result is "A?".
Status BytesTo932(const char* in, size_t n, bool strict, Output<char16_t>& out) {
  iconv_t cd = Cp932ToUtf16().Get();
  if (cd == IconvHandle::Invalid()) return Status::kUnavailable;
  char* source = const_cast<char*>(in);
  size_t sourceLeft = n;
  while (sourceLeft > 0) {
    char16_t chunk[256];
    char* target = reinterpret_cast<char*>(chunk);
    size_t targetLeft = sizeof chunk;
    const size_t result = iconv(cd, &source, &sourceLeft, &target, &targetLeft);
    // errno means something only after a result of -1, so it is read at once and only then. E2BIG
    // says the chunk is full, and the loop simply goes on.
    const int error = result == static_cast<size_t>(-1) ? errno : 0;
    const size_t produced = static_cast<size_t>(target - reinterpret_cast<char*>(chunk)) / 2;
    for (size_t i = 0; i < produced; ++i) {
      if (!out.Put(chunk[i])) return Status::kBufferFull;
    }
    if (error == EILSEQ || error == EINVAL) {
      // An invalid byte, or a lead byte without its trail byte at the end.
      if (strict) return Status::kInvalidInput;
      if (!out.Put(u'?')) return Status::kBufferFull;
      // An incomplete sequence can only be the end of the input, so one '?' stands for what is
      // left of it.
      if (error == EINVAL) break;
      // iconv stops at the offending byte without consuming it. Stepping over that single byte
      // guarantees progress and lets the byte after it be decoded afresh.
      ++source;
      --sourceLeft;
    } else if (error != 0 && error != E2BIG) {
      return Status::kUnavailable;
    }
  }
  return Status::kOk;
}

bool IsHighSurrogate(char16_t unit) {
  return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(char16_t unit) {
  return unit >= 0xDC00 && unit <= 0xDFFF;
}

// Units of equal value are copied; the rest are searched for in the table, where the index gives
// the byte: U+2122 is entry 25, so 0x80 + 25 = 0x99. U+0085 is in neither group and becomes the
// fallback.
Status UnitsTo1252(const char16_t* in, size_t n, char fallback, bool& used, Output<char>& out) {
  for (size_t i = 0; i < n; ++i) {
    const char16_t unit = in[i];
    // An int, so that -1 for "not found" stays distinct from the byte values 0 to 0xFF.
    int byte = -1;
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
      byte = unit;
    } else {
      for (int k = 0; k < 32; ++k) {
        if (kWindows1252High[k] == unit) byte = 0x80 + k;
      }
    }
    if (byte < 0) {
      used = true;
      if (!out.Put(fallback)) return Status::kBufferFull;
    } else if (!out.Put(static_cast<char>(byte))) {
      return Status::kBufferFull;
    }
  }
  return Status::kOk;
}

// Units are judged one by one, so a surrogate pair gives two fallback characters here, where
// UnitsTo932 gives one.
Status UnitsToAscii(const char16_t* in, size_t n, char fallback, bool& used, Output<char>& out) {
  for (size_t i = 0; i < n; ++i) {
    char byte = fallback;
    if (in[i] < 0x80) {
      byte = static_cast<char>(in[i]);
    } else {
      used = true;
    }
    if (!out.Put(byte)) return Status::kBufferFull;
  }
  return Status::kOk;
}

// Follows the same chunk scheme as BytesTo932, but keeps its position in units and derives iconv's
// byte pointer and length from it each round. For 'A', 0xD83D, 0xDE00, 'B' it stores 'A', one
// fallback for the pair, then 'B', and sets used.
Status UnitsTo932(const char16_t* in, size_t n, char fallback, bool& used, Output<char>& out) {
  iconv_t cd = Utf16ToCp932().Get();
  if (cd == IconvHandle::Invalid()) return Status::kUnavailable;
  const char16_t* unit = in;
  const char16_t* const end = in + n;
  while (unit < end) {
    char* source = reinterpret_cast<char*>(const_cast<char16_t*>(unit));
    size_t sourceLeft = static_cast<size_t>(end - unit) * 2;
    char chunk[512];
    char* target = chunk;
    size_t targetLeft = sizeof chunk;
    const size_t result = iconv(cd, &source, &sourceLeft, &target, &targetLeft);
    const int error = result == static_cast<size_t>(-1) ? errno : 0;
    for (char* p = chunk; p < target; ++p) {
      if (!out.Put(*p)) return Status::kBufferFull;
    }
    // iconv has moved source past what it converted, so unit now points at the first unit not yet
    // handled, or at end.
    unit = reinterpret_cast<const char16_t*>(source);
    if (error == EILSEQ || error == EINVAL) {
      // Not representable, a lone surrogate, or a high surrogate at the end:
      // one default character, for a surrogate pair as well.
      used = true;
      if (!out.Put(fallback)) return Status::kBufferFull;
      if (error == EINVAL) break;
      // The bound is tested before unit[1] is read. Skipping only half of a pair would leave a
      // lone low surrogate that earns a second fallback.
      unit += (IsHighSurrogate(unit[0]) && unit + 1 < end && IsLowSurrogate(unit[1])) ? 2 : 1;
    } else if (error != 0 && error != E2BIG) {
      return Status::kUnavailable;
    }
  }
  return Status::kOk;
}

// Code page 0 is the system ANSI code page; 0 for one that is not served.
uint32_t ResolveCodePage(uint32_t codePage) {
  // Replacing CP_ACP first is what frees 0 to mean a refusal in the result.
  if (codePage == CP_ACP) return CP_WINDOWS_1252;
  if (codePage == CP_WINDOWS_1252 || codePage == CP_US_ASCII || codePage == CP_SHIFT_JIS) {
    return codePage;
  }
  return 0;
}

}  // namespace

// The range test keeps the index within 0 to 31. Unassigned bytes come back as 0xFFFF, which
// callers have to check for.
char16_t Windows1252ToUnit(unsigned char byte) {
  if (byte >= 0x80 && byte < 0xA0) return kWindows1252High[byte - 0x80];
  return byte;
}

// Arguments are checked before any output, so a refused call leaves the buffer untouched. Without
// the strict flag, bad input is dropped or replaced as the code page's converter decides.
int MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* in, int inLen, char16_t* out,
                        int outLen) {
  if (in == nullptr || inLen == 0 || inLen < -1 || outLen < 0 || (out == nullptr && outLen != 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const uint32_t page = ResolveCodePage(codePage);
  if (page == 0) return Fail(ERROR_INVALID_PARAMETER);
  if ((flags & ~(MB_PRECOMPOSED | MB_ERR_INVALID_CHARS)) != 0) return Fail(ERROR_INVALID_FLAGS);
  const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
  // A length of -1 takes in the terminating zero, which is converted and counted as well: "ab"
  // gives 3.
  const size_t n = inLen == -1 ? std::strlen(in) + 1 : static_cast<size_t>(inLen);
  // A length of 0 turns the call into a sizing call even when out is not null.
  Output<char16_t> output(outLen != 0 ? out : nullptr, outLen);
  const auto* bytes = reinterpret_cast<const unsigned char*>(in);
  Status status = Status::kOk;
  if (page == CP_WINDOWS_1252) {
    status = BytesTo1252(bytes, n, strict, output);
  } else if (page == CP_US_ASCII) {
    status = BytesToAscii(bytes, n, strict, output);
  } else {
    status = BytesTo932(in, n, strict, output);
  }
  return Finish(status, output.Count());
}

int WideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* in, int inLen, char* out,
                        int outLen, const char* defaultChar, int* usedDefault) {
  if (in == nullptr || inLen == 0 || inLen < -1 || outLen < 0 || (out == nullptr && outLen != 0)) {
    return Fail(ERROR_INVALID_PARAMETER);
  }
  const uint32_t page = ResolveCodePage(codePage);
  if (page == 0) return Fail(ERROR_INVALID_PARAMETER);
  if ((flags & ~WC_NO_BEST_FIT_CHARS) != 0) return Fail(ERROR_INVALID_FLAGS);
  // For -1 this cast yields a huge value, which the branch below replaces with the real length,
  // terminating zero included.
  size_t n = static_cast<size_t>(inLen);
  if (inLen == -1) {
    n = 0;
    while (in[n] != 0) ++n;
    ++n;
  }
  // Only the first byte of defaultChar is used, so a replacement is one byte in each code page.
  const char fallback = defaultChar != nullptr ? *defaultChar : '?';
  bool used = false;
  Output<char> output(outLen != 0 ? out : nullptr, outLen);
  Status status = Status::kOk;
  if (page == CP_WINDOWS_1252) {
    status = UnitsTo1252(in, n, fallback, used, output);
  } else if (page == CP_US_ASCII) {
    status = UnitsToAscii(in, n, fallback, used, output);
  } else {
    status = UnitsTo932(in, n, fallback, used, output);
  }
  const int result = Finish(status, output.Count());
  // Written only on success; after a failure the caller's variable keeps its old value, so the
  // result has to be tested first, as CharacterAttributes::Narrow does.
  if (result != 0 && usedDefault != nullptr) *usedDefault = used ? 1 : 0;
  return result;
}

}  // namespace hx::dsc::osdep::winapi
