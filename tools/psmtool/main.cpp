// psmtool: opens, inspects, exports, plots and writes measurement files
// through the plug-in.
#include <iostream>

#include "tools/psmtool/App.h"
#include "tools/psmtool/Interruption.h"
#include "tools/psmtool/Terminal.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)  // Clang's way of saying so
#define PSMTOOL_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(PSMTOOL_ADDRESS_SANITIZER)
// Fontconfig, under the PNG and PDF rendering, keeps its font cache to the
// end of the process without a reference the leak checker can follow.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
#endif

int main(int argc, char** argv) {
  psmtool::Interruption::Start();
  std::ios::sync_with_stdio(false);
  const int status =
      psmtool::RunTool(argc, argv, std::cout, std::cerr, psmtool::StandardErrorIsTerminal());
  std::cout.flush();
  if (!std::cout) {
    std::cerr << "psmtool: writing to standard output failed\n";
    return 2;
  }
  return status;
}
