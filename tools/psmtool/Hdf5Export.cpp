/*
 * Writes the measurement to a ".partial" file beside the target and moves it into place only after
 * HDF5 has closed it, so a failure on the way leaves no half-written target. HDF5 objects are held
 * in handles that close in reverse order of creation, and negative results become ToolError.
 * Values stream from the measurement in chunks, each written to the next stretch of its dataset.
 */
#include "tools/psmtool/Hdf5Export.h"

#include <hdf5.h>

#include <set>

#include "tools/psmtool/ExportPaths.h"
#include "tools/psmtool/Interruption.h"
#include "tools/psmtool/MeasurementColumns.h"
#include "tools/psmtool/OutputFile.h"
#include "tools/psmtool/ProgressBar.h"
#include "tools/psmtool/TimeAxis.h"
#include "tools/psmtool/ToolContext.h"

namespace psmtool {

namespace {

// An HDF5 identifier, closed with its kind's function.
class Handle {
 public:
  // When this throws, the destructor does not run, so an invalid identifier is never closed.
  Handle(hid_t id, herr_t (*close)(hid_t), const std::string& what) : id_(id), close_(close) {
    if (id_ < 0) throw ToolError(kExitFailed, "HDF5: cannot create " + what);
  }
  ~Handle() { close_(id_); }
  // A copy would close the same identifier twice.
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  operator hid_t() const { return id_; }

 private:
  hid_t id_;
  herr_t (*close_)(hid_t);
};

void Check(herr_t status, const std::string& what) {
  if (status < 0) throw ToolError(kExitFailed, "HDF5: cannot write " + what);
}

void TextAttribute(hid_t on, const char* name, const std::string& value) {
  Handle type(H5Tcopy(H5T_C_S1), H5Tclose, "a string type");
  // Variable length means that HDF5 stores a pointer to text ending in a zero byte, so the write
  // below passes the address of the pointer, not the text. A zero byte inside the value would end
  // it early.
  Check(H5Tset_size(type, H5T_VARIABLE), "a string type");
  Check(H5Tset_cset(type, H5T_CSET_UTF8), "a string type");
  Handle space(H5Screate(H5S_SCALAR), H5Sclose, "a dataspace");
  Handle attribute(H5Acreate2(on, name, type, space, H5P_DEFAULT, H5P_DEFAULT), H5Aclose,
                   std::string("the attribute ") + name);
  const char* text = value.c_str();
  Check(H5Awrite(attribute, type, &text), std::string("the attribute ") + name);
}

template <typename T>
void NumberAttribute(hid_t on, const char* name, T value) {
  // Every type but double is taken as a 64-bit integer, and HDF5 reads eight bytes from `value`.
  // Callers must cast smaller integers first, as is done for the sample count.
  const hid_t type = std::is_same_v<T, double> ? H5T_NATIVE_DOUBLE : H5T_NATIVE_INT64;
  Handle space(H5Screate(H5S_SCALAR), H5Sclose, "a dataspace");
  Handle attribute(H5Acreate2(on, name, type, space, H5P_DEFAULT, H5P_DEFAULT), H5Aclose,
                   std::string("the attribute ") + name);
  Check(H5Awrite(attribute, type, &value), std::string("the attribute ") + name);
}

// A link name for a group or channel name: no '/', not "." and unique.
std::string LinkName(const std::string& name, size_t position, std::set<std::string>& used,
                     const char* kind) {
  std::string link = name;
  // HDF5 reads '/' as a path separator, so a name holding it would point into another group.
  for (char& c : link)
    if (c == '/') c = '_';
  // The third channel with an empty name becomes "channel_3".
  if (link.empty() || link == "." || link == "..")
    link = std::string(kind) + "_" + std::to_string(position + 1);
  const std::string base = link;
  // "a/b" and "a_b" in one group become "a_b" and "a_b_2". The unchanged name is kept in the
  // "name" attribute.
  for (int n = 2; used.count(link); ++n) link = base + "_" + std::to_string(n);
  used.insert(link);
  return link;
}

}  // namespace

void WriteHdf5(psm::host::Measurement& m, const std::string& path, ProgressBar* progress) {
  H5Eset_auto2(H5E_DEFAULT, nullptr, nullptr);  // failures come back as statuses
  const std::string partial = path + ".partial";
  // Registered before the file exists, so there is no moment when a signal would leave it behind
  // unknown.
  Interruption::RemoveOnSignal(partial);
  // Declared outside the block that holds the file handle, so on an exception the file is closed
  // first and removed afterwards. It keeps a reference to `partial`, which must outlive it.
  struct Cleanup {
    const std::string& partial;
    bool done = false;
    ~Cleanup() {
      if (!done) std::remove(partial.c_str());
      Interruption::Forget(partial);
    }
  } cleanup{partial};
  {
    // Overwrites a partial file left from an earlier run. The block around this handle ends before
    // the move, so the file is closed by then.
    Handle file(H5Fcreate(partial.c_str(), H5F_ACC_TRUNC, H5P_DEFAULT, H5P_DEFAULT), H5Fclose,
                path);
    const auto& root = m.Root();
    TextAttribute(file, "name", root.name);
    TextAttribute(file, "description", root.description);
    TextAttribute(file, "author", root.author);
    TextAttribute(file, "date", IsoDateTime(root.dateTime));
    std::set<std::string> groupNames;
    for (size_t g = 0; g < m.Groups().size(); ++g) {
      const auto& group = m.Groups()[g];
      Handle h5group(H5Gcreate2(file, LinkName(group.name, g, groupNames, "group").c_str(),
                                H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                     H5Gclose, "the group " + group.name);
      TextAttribute(h5group, "name", group.name);
      // Link names need to be unique only within their parent, so each group starts a new set.
      std::set<std::string> channelNames;
      for (size_t c = 0; c < group.channels.size(); ++c) {
        const auto& ch = group.channels[c];
        const hsize_t count = ch.valueCount;
        Handle space(H5Screate_simple(1, &count, nullptr), H5Sclose, "a dataspace");
        Handle data(H5Dcreate2(h5group, LinkName(ch.name, c, channelNames, "channel").c_str(),
                               H5T_NATIVE_DOUBLE, space, H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                    H5Dclose, "the dataset " + ch.name);
        TextAttribute(data, "name", ch.name);
        TextAttribute(data, "unit", ch.unit);
        if (ch.hasWaveform) {
          // The axis is worked out with the measurement's date as well, and start_time below is
          // taken from it rather than straight from the channel.
          const XAxis axis = AxisOf(ch, root.dateTime);
          NumberAttribute(data, "samples", static_cast<int64_t>(ch.samples));
          NumberAttribute(data, "x0", ch.x0);
          NumberAttribute(data, "delta_x", ch.deltaX);
          TextAttribute(data, "x_name", ch.xName);
          TextAttribute(data, "x_unit", ch.xUnit);
          TextAttribute(data, "start_time", IsoDateTime(axis.start));
        }
        hsize_t at = 0;
        try {
          m.ReadAll(g, c, kReadChunk, [&](const double* values, size_t n) {
            const hsize_t length = n;
            Handle memory(H5Screate_simple(1, &length, nullptr), H5Sclose, "a dataspace");
            // Selects where the chunk goes in the dataset: after 1000 values, a chunk of 500
            // covers elements 1000 to 1499. The memory space must hold the same number of
            // elements, so it is made anew for each chunk.
            Check(H5Sselect_hyperslab(space, H5S_SELECT_SET, &at, nullptr, &length, nullptr),
                  ch.name);
            Check(H5Dwrite(data, H5T_NATIVE_DOUBLE, memory, space, H5P_DEFAULT, values), ch.name);
            // Moved on only after the write has succeeded; the next chunk starts here.
            at += length;
            if (progress) progress->Advance(n);
          });
        } catch (const psm::host::Error& e) {
          throw ToolError(kExitFailed, ToolContext::FileMessage(root.name, e));
        }
      }
    }
    // The handle ignores the result of closing, so flushing here is what brings a late write
    // error, such as a full disk, to light before the move.
    Check(H5Fflush(file, H5F_SCOPE_GLOBAL), path);
  }
  // From here on the cleanup no longer deletes the partial file, which PutInPlace takes over; it
  // still withdraws the name from the signal handling.
  cleanup.done = true;
  PutInPlace(partial, path);
}

}  // namespace psmtool
