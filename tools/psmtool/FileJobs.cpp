/*
 * Runs the jobs in this process or in forked children and merges their statuses into the worst
 * one. A child collects its output in string streams, copies it to temporary files opened before
 * the fork, and passes its status as exit code. The parent waits for the children in file order
 * and replays each one's output before the next, so output never mixes.
 */
#include "tools/psmtool/FileJobs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <sstream>

#include "tools/psmtool/Interruption.h"
#include "tools/psmtool/Selection.h"

namespace psmtool {

namespace {

int RunOne(ToolContext& context, const std::string& file, const FileJob& job) {
  return context.Reporting([&] { return job(context, file); }, file + ": ");
}

// The status that says more of two: a failure, then wrong usage, then
// warnings, then success.
int Worse(int a, int b) {
  const auto rank = [](int s) {
    return s == kExitOk ? 0 : s == kExitWarnings ? 1 : s == kExitUsage ? 2 : 3;
  };
  // Unknown statuses rank as failures; on a tie the earlier one stays.
  return rank(a) >= rank(b) ? a : b;
}

struct FileCloser {
  void operator()(FILE* f) const {
    if (f) std::fclose(f);
  }
};
using TempFile = std::unique_ptr<FILE, FileCloser>;

struct Child {
  pid_t pid = -1;
  TempFile out, err;
};

void Show(FILE* from, std::ostream& to) {
  // The child wrote through the same open file, so the shared position stands at the end of its
  // output.
  std::rewind(from);
  char buffer[65536];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, from)) > 0;)
    to.write(buffer, static_cast<std::streamsize>(n));
  to.flush();
}

int Wait(Child& child, ToolContext& context) {
  int wstatus = 0;
  // A signal can interrupt the wait without the child having ended, so it is repeated.
  while (::waitpid(child.pid, &wstatus, 0) < 0 && errno == EINTR) {
  }
  Interruption::ForgetChild(child.pid);
  Show(child.out.get(), context.Out());
  Show(child.err.get(), context.Err());
  if (WIFEXITED(wstatus)) return WEXITSTATUS(wstatus);
  // A child killed by a signal has no exit status and counts as failed.
  return kExitFailed;
}

}  // namespace

int RunFileJobs(ToolContext& context, const std::vector<std::string>& files, int jobs,
                const FileJob& job) {
  int status = kExitOk;
  if (jobs <= 1 || files.size() <= 1) {
    for (const auto& f : files) status = Worse(status, RunOne(context, f, job));
    return status;
  }
  // Text still buffered here would be copied into each child by the fork.
  context.Out().flush();
  context.Err().flush();
  std::vector<Child> children(files.size());
  size_t next = 0, waited = 0;
  while (waited < files.size()) {
    // Counts children not yet waited for, including finished ones: with two jobs, file 3 starts
    // once file 1 is collected, even if file 2 ended sooner.
    while (next < files.size() && next - waited < static_cast<size_t>(jobs)) {
      Child& c = children[next];
      c.out.reset(std::tmpfile());
      c.err.reset(std::tmpfile());
      if (!c.out || !c.err) throw ToolError(kExitFailed, "no temporary file for a job's output");
      const pid_t pid = Interruption::ForkChild();
      if (pid < 0) throw ToolError(kExitFailed, "cannot start a job (fork failed)");
      if (pid == 0) {
        Interruption::StartInChild();
        std::ostringstream out, err;
        int code;
        {
          // _exit below skips destructors, so this block ends the context while its streams still
          // exist, before they are read.
          ToolContext child(context.ProgramPath(), out, err, false);
          child.pluginPath = context.pluginPath;
          child.displayX = context.displayX;
          code = RunOne(child, files[next], job);
        }
        const std::string o = out.str(), e = err.str();
        std::fwrite(o.data(), 1, o.size(), c.out.get());
        std::fwrite(e.data(), 1, e.size(), c.err.get());
        // _exit does not flush stdio buffers either.
        std::fflush(c.out.get());
        std::fflush(c.err.get());
        ::_exit(code);
      }
      c.pid = pid;
      ++next;
    }
    status = Worse(status, Wait(children[waited], context));
    // Closes both temporary files, which also deletes them, so open files stay bounded by the
    // number of jobs.
    children[waited] = {};
    ++waited;
  }
  return status;
}

}  // namespace psmtool
