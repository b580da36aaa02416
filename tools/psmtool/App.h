// The command line of psmtool: parses the arguments, runs the subcommand,
// turns failures into messages and exit statuses (0 success, 1 wrong usage,
// 2 a file refused or an operation failed).
#pragma once

#include <ostream>

namespace psmtool {

int RunTool(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
            bool errIsTerminal);

}  // namespace psmtool
