#include "tools/psmtool/Terminal.h"

// The one operating-system question of the tool; it runs on Linux beside
// the reference host, which loads the plug-in with dlopen.
#include <unistd.h>

namespace psmtool {

bool StandardErrorIsTerminal() {
  return isatty(STDERR_FILENO) == 1;
}

}  // namespace psmtool
