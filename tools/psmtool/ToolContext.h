// What every subcommand shares: the output and error streams, the global
// options, the plug-in (loaded on first use), exit statuses and messages.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>

#include "host/Client.h"

namespace psmtool {

enum ExitStatus : int {
  kExitOk = 0,
  kExitUsage = 1,     // wrong usage: options, selections
  kExitFailed = 2,    // a file refused or an operation failed
  kExitWarnings = 3,  // validate: files read, with warnings
};

// A failure that ends the run with `Status()`; the text is the whole
// message.
class ToolError : public std::runtime_error {
 public:
  ToolError(int status, const std::string& message)
      : std::runtime_error(message), status_(status) {}
  int Status() const { return status_; }

 private:
  int status_;
};

class ToolContext {
 public:
  ToolContext(std::string programPath, std::ostream& out, std::ostream& err, bool errIsTerminal);
  ~ToolContext();
  ToolContext(const ToolContext&) = delete;
  ToolContext& operator=(const ToolContext&) = delete;

  // Global options.
  std::string pluginPath;  // empty: next to the program
  bool displayX = false;

  const std::string& ProgramPath() const { return programPath_; }
  std::ostream& Out() { return out_; }
  std::ostream& Err() { return err_; }

  // The plug-in path that --plugin gives, or the one found next to the
  // program; empty when there is none.
  std::string PluginPath() const;
  // The plug-in, loaded on first use. Throws ToolError(2) when it cannot be
  // found or loaded.
  psm::host::Client& Client();
  // Opens a file read-only (X columns as channels with --display-x).
  // Throws ToolError(2) with OpenMessage when the plug-in refuses it.
  std::unique_ptr<psm::host::Measurement> Open(const std::string& path);

  // Whether an operation on `values` values shows a progress bar.
  bool ProgressWanted(uint64_t values) const;

  // "psmtool: TEXT" on the error stream.
  void Report(const std::string& text);
  // Runs `body`, reporting what it throws: SelectionError as wrong usage,
  // ToolError with its status, anything else as a failure (its text after
  // `prefix`). The exit status.
  int Reporting(const std::function<int()>& body, const std::string& prefix = "");

  // "PATH: host code N: TEXT" for a failure of the plug-in, "PATH: TEXT"
  // for any other.
  static std::string FileMessage(const std::string& path, const std::exception& e);
  // "PATH: WHY (host code N: TEXT)" for a file that the plug-in refused to
  // open, WHY found by looking at the file; FileMessage when nothing is.
  static std::string OpenMessage(const std::string& path, const std::exception& e);
  // The same for a file that could not be written.
  static std::string WriteMessage(const std::string& path, const std::exception& e);

 private:
  std::string programPath_;
  std::ostream& out_;
  std::ostream& err_;
  bool errIsTerminal_;
  std::unique_ptr<psm::host::Client> client_;
};

}  // namespace psmtool
