// Whether the standard error stream of the process is a terminal.
#pragma once

namespace psmtool {

bool StandardErrorIsTerminal();

}  // namespace psmtool
