// A piece of work killed with SIGKILL in its middle, in a child process: for
// the tests that check what a killed reader or writer leaves behind.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace psm::e2e {

// Runs `work` in a child process with `environment` set, and kills the child
// `delay` after the work calls the `begin` it is given (at once when it
// ends first). True when the child was killed, false when it ended on its
// own.
bool KilledInTheMiddle(const std::vector<std::pair<std::string, std::string>>& environment,
                       std::chrono::milliseconds delay,
                       const std::function<void(const std::function<void()>& begin)>& work);

}  // namespace psm::e2e
