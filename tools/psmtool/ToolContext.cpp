#include "tools/psmtool/ToolContext.h"

#include "tools/psmtool/ProgressBar.h"

namespace psmtool {

ToolContext::ToolContext(std::string programPath, std::ostream& out, std::ostream& err,
                         bool errIsTerminal)
    : programPath_(std::move(programPath)), out_(out), err_(err), errIsTerminal_(errIsTerminal) {}

ToolContext::~ToolContext() = default;

std::string ToolContext::PluginPath() const {
  return pluginPath.empty() ? psm::host::Client::FindPlugin(programPath_) : pluginPath;
}

psm::host::Client& ToolContext::Client() {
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
  return Client().Open(path, options);
}

bool ToolContext::ProgressWanted(uint64_t values) const {
  return ProgressBar::Wanted(values, errIsTerminal_);
}

void ToolContext::Report(const std::string& text) {
  err_ << "psmtool: " << text << '\n' << std::flush;
}

std::string ToolContext::FileMessage(const std::string& path, const std::exception& e) {
  // psm::host::Error reads "host code N: TEXT" already.
  return path + ": " + e.what();
}

}  // namespace psmtool
