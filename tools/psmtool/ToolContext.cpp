/*
 * Carries the state that subcommands work with and turns failures into messages and exit statuses.
 * Opening a file loads the plug-in if needed, and a refusal by the plug-in becomes a ToolError
 * with a finished message. Reporting is the outer end of that path: it catches what a subcommand
 * throws, prints it and returns the status. The two streams are held by reference and must outlive
 * the context.
 */
#include "tools/psmtool/ToolContext.h"

#include "tools/psmtool/ProgressBar.h"
#include "tools/psmtool/RefusalReason.h"
#include "tools/psmtool/Selection.h"

namespace psmtool {

ToolContext::ToolContext(std::string programPath, std::ostream& out, std::ostream& err,
                         bool errIsTerminal)
    : programPath_(std::move(programPath)), out_(out), err_(err), errIsTerminal_(errIsTerminal) {}

ToolContext::~ToolContext() = default;

std::string ToolContext::PluginPath() const {
  return pluginPath.empty() ? psm::host::Client::FindPlugin(programPath_) : pluginPath;
}

psm::host::Client& ToolContext::Client() {
  // client_ is set only once loading has succeeded, so a call after a failure tries again.
  if (client_) return *client_;
  const std::string path = PluginPath();
  if (path.empty())
    throw ToolError(kExitFailed,
                    "no plug-in (libpsm_plugin.so) next to the program or in ../lib; name one "
                    "with --plugin PATH");
  try {
    client_ = std::make_unique<psm::host::Client>(path);
  } catch (const std::exception& e) {
    throw ToolError(kExitFailed, FileMessage(path, e));
  }
  return *client_;
}

std::unique_ptr<psm::host::Measurement> ToolContext::Open(const std::string& path) {
  psm::host::OpenOptions options;
  options.readOnly = true;
  options.displayXChannels = displayX;
  // Fetched ahead of the try block: a failure here concerns the plug-in and keeps its own message.
  auto& client = Client();
  try {
    return client.Open(path, options);
  } catch (const psm::host::Error& e) {
    throw ToolError(kExitFailed, OpenMessage(path, e));
  }
}

bool ToolContext::ProgressWanted(uint64_t values) const {
  return ProgressBar::Wanted(values, errIsTerminal_);
}

// The first matching handler wins, so the order matters: ToolError is itself a std::exception and
// would lose its status and gain `prefix` if the general handler came first.
int ToolContext::Reporting(const std::function<int()>& body, const std::string& prefix) {
  try {
    return body();
  } catch (const SelectionError& e) {
    Report(e.what());
    return kExitUsage;
  } catch (const ToolError& e) {
    Report(e.what());
    return e.Status();
  } catch (const std::exception& e) {
    Report(prefix + e.what());
    return kExitFailed;
  }
}

void ToolContext::Report(const std::string& text) {
  // Flushed at once, so the message is out before the program goes on.
  err_ << "psmtool: " << text << '\n' << std::flush;
}

std::string ToolContext::FileMessage(const std::string& path, const std::exception& e) {
  // psm::host::Error reads "host code N: TEXT" already.
  return path + ": " + e.what();
}

}  // namespace psmtool

namespace psmtool {

namespace {

std::string WithReason(const std::string& path, const std::string& reason,
                       const std::exception& e) {
  if (reason.empty()) return ToolContext::FileMessage(path, e);
  return path + ": " + reason + " (" + e.what() + ")";
}

}  // namespace

std::string ToolContext::OpenMessage(const std::string& path, const std::exception& e) {
  return WithReason(path, RefusalReason(path), e);
}

std::string ToolContext::WriteMessage(const std::string& path, const std::exception& e) {
  return WithReason(path, WriteRefusalReason(path), e);
}

}  // namespace psmtool
