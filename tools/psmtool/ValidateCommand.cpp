// psmtool validate: whether the plug-in opens a file and reads every value
// of it.
#include "tools/psmtool/Commands.h"
#include "tools/psmtool/MeasurementColumns.h"
#include "tools/psmtool/ProgressBar.h"

namespace psmtool {

namespace {

class Discard : public IValueSink {
 public:
  void Put(const double*, size_t) override {}
};

}  // namespace

int RunValidate(ToolContext& context, const ValidateOptions& options) {
  int status = kExitOk;
  for (const auto& path : options.files) {
    try {
      auto m = context.Open(path);
      uint64_t total = 0;
      for (const auto& g : m->Groups())
        for (const auto& c : g.channels) total += c.valueCount;
      ProgressBar progress(context.Err(), "reading " + path, total, context.ProgressWanted(total));
      Discard discard;
      for (size_t g = 0; g < m->Groups().size(); ++g)
        for (size_t c = 0; c < m->Groups()[g].channels.size(); ++c)
          ReadChannel(*m, g, c, discard, &progress);
      progress.Finish();
      context.Out() << path << ": OK\n";
    } catch (const ToolError& e) {
      context.Out() << e.what() << '\n';
      status = kExitFailed;
    } catch (const psm::host::Error& e) {
      context.Out() << ToolContext::FileMessage(path, e) << '\n';
      status = kExitFailed;
    }
  }
  return status;
}

}  // namespace psmtool
