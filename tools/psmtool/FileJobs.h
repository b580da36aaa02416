// Runs one job per file, one after the other or, with more than one job at
// a time, in child processes (each with its own plug-in, so that no two
// files share the plug-in's state). What each job writes is shown in the
// order of the files, whole, whatever order the jobs end in.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/psmtool/ToolContext.h"

namespace psmtool {

// `job` gets a context whose streams collect what it writes; it returns an
// exit status or throws ToolError / SelectionError as a subcommand does.
// The result is the status that says most: a failure, then wrong usage,
// then warnings, then success.
using FileJob = std::function<int(ToolContext& context, const std::string& file)>;
int RunFileJobs(ToolContext& context, const std::vector<std::string>& files, int jobs,
                const FileJob& job);

}  // namespace psmtool
