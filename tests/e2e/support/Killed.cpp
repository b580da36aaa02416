/*
 * Forks a child to run the work and kills it from the parent, with a pipe telling the parent when
 * the work has begun.
 */
#include "e2e/support/Killed.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace psm::e2e {

bool KilledInTheMiddle(const std::vector<std::pair<std::string, std::string>>& environment,
                       std::chrono::milliseconds delay,
                       const std::function<void(const std::function<void()>& begin)>& work) {
  int begun[2];
  if (::pipe(begun) != 0) return false;
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    const auto begin = [&] {
      const char go = 'g';
      if (::write(begun[1], &go, 1) != 1) ::_exit(3);
    };
    try {
      work(begin);
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(0);
  }
  ::close(begun[1]);
  char go = 0;
  // The read gives 0 bytes when the child ends without calling `begin`, since the parent has
  // closed its own write end; the delay is then skipped.
  const bool started = ::read(begun[0], &go, 1) == 1;
  ::close(begun[0]);
  if (started) ::usleep(static_cast<useconds_t>(delay.count() * 1000));
  ::kill(child, SIGKILL);
  int status = 0;
  // Until this wait the ended child keeps its pid, so the kill above cannot hit another process.
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace psm::e2e
