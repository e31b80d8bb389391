// A host that forks after a call (a process pool does): the child's calls
// run to completion, with the same results, although the OpenMP team of
// the parent did not survive the fork.
#include <gtest/gtest.h>

#ifndef _WIN32
#include <omp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "entry/parallel_team.h"
#include "support/scenes.h"
#include "support/test_support.h"

namespace morvend {
namespace {

// Exit status of the child `pid`, or -1 when it has not ended within
// `limit` (it is then killed).
int WaitFor(pid_t pid, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return -1;
}

// Waits until the process's thread count has held still for a while (at
// most a few seconds). A smaller team lets the runtime's surplus workers
// exit, and under AddressSanitizer an exiting thread hands its freed memory
// to the allocator under a lock; a fork in that moment leaves the lock held
// in the child for good. glibc's own allocator is safe across fork, so only
// the sanitized build needs the wait, but it does no harm elsewhere.
void WaitForThreadsToSettle() {
  auto count = [] {
    std::error_code error;
    const auto tasks = std::filesystem::directory_iterator("/proc/self/task", error);
    return error ? -1 : int(std::distance(tasks, std::filesystem::directory_iterator{}));
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  int last = count(), steady = 0;
  while (steady < 10 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const int now = count();
    steady = now == last ? steady + 1 : 0;
    last = now;
  }
}

TEST(Fork, AChildForkedAfterACallCompletesItsCalls) {
  // A disc whose top edge the stroke follows; the region (800 x 800) is
  // large enough for the grid of greyEdges to run over a team.
  host::MemoryImage image = test::DrawScene(1000, 1000, 3, test::Disc(500, 800, 300), {150, 140, 120},
                                            {90, 80, 100}, 2);
  test::AddNoise(image, 6, 77);
  test::SmearHarness harness(std::move(image), test::ThisTestModuleFolder());
  SmearParams params = test::SmearHarness::Stroke(380, 525, 620, 525);
  params.greyEdges = 1;
  const auto call = [&](std::vector<Point2d>& chain) {
    PathVector path;
    host::HostResult result;
    const int32_t code = harness.Call(params, path, result);
    if (code == kMorvendOk) result.Commit();
    chain = result.chain;
    return code;
  };
  std::vector<Point2d> parentChain;
  ASSERT_EQ(call(parentChain), kMorvendOk);
  ASSERT_GE(parentChain.size(), 4u);
  // Whatever the library chose, the runtime has a team of workers now.
#pragma omp parallel num_threads(4)
  {
    volatile int touched = omp_get_thread_num();
    (void)touched;
  }
  WaitForThreadsToSettle();

  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    int failures = 0;
    for (int32_t run = 0; run < 2; ++run) {
      std::vector<Point2d> chain;
      failures += call(chain) != kMorvendOk || chain.size() != parentChain.size() ||
                  !std::equal(chain.begin(), chain.end(), parentChain.begin(),
                              [](Point2d a, Point2d b) { return a.x == b.x && a.y == b.y; });
    }
    // In-process loops, even with a team asked for, run on this thread.
    const ForcedTeamSize team(8);
    failures += TeamRun(ParallelLoop::kBilateralGrid, 1 << 24).Threads() != 1;
    _exit(failures == 0 ? 0 : 1);
  }
  EXPECT_EQ(WaitFor(pid, std::chrono::seconds(60)), 0) << "-1: the child hung";
}

}  // namespace
}  // namespace morvend
#endif
