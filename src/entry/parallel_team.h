// The team of a parallel loop, chosen from the loop's work and from what
// teams have paid on recent runs of the same loop in this process.
//
// A team costs: the runtime wakes its workers, waits for the slowest of
// them at the end, and leaves them spinning for a while afterwards; in a
// busy host a worker may not get a core for milliseconds. The runtime lets
// a library choose only the size of each team (its wait policy and spin
// time are read from the environment when it starts), so each loop times
// its runs per team size and takes the size that was fastest per item,
// trying a neighbouring size now and then so that a change of load is
// noticed. Small work, a host that limits its OpenMP threads to one, and a
// forked child (whose team did not survive the fork) run on the calling
// thread alone. Results never depend on the team. The history lives for the
// process (entry/process_state.h lists all that outlives a call).
#ifndef MORVEND_ENTRY_PARALLEL_TEAM_H
#define MORVEND_ENTRY_PARALLEL_TEAM_H

#include <chrono>
#include <cstdint>

namespace morvend {

enum class ParallelLoop : int32_t {
  kBilateralGrid,  // work: pixels
  kNodeLinking,    // work: corners
};
constexpr int32_t kParallelLoopCount = 2;

// Team sizes a loop chooses among: one thread and powers of two up to
// kLargestTeam, which is where the grid stopped paying on a 16-core machine
// under load (more workers cost more in waking and spinning than they save).
constexpr int32_t kTeamSizes[] = {1, 2, 4, 8};
constexpr int32_t kTeamSizeCount = 4;
constexpr int32_t kLargestTeam = 8;

// One run of a loop: the team it should use, and the timing of the run fed
// back when it ends.
class TeamRun {
 public:
  TeamRun(ParallelLoop loop, int64_t work);
  ~TeamRun();
  TeamRun(const TeamRun&) = delete;
  TeamRun& operator=(const TeamRun&) = delete;

  int32_t Threads() const { return threads_; }

 private:
  ParallelLoop loop_;
  int64_t work_;
  int32_t threads_;
  bool timed_;
  std::chrono::steady_clock::time_point begin_;
};

// The largest team that `work` items of `loop` can keep busy, before the
// history of the loop and the host's limit are asked.
int32_t TeamForWork(ParallelLoop loop, int64_t work);

// While it lives, every loop runs on exactly `threads` threads whatever its
// work (tests and benchmarks: the same results for any team); a forked
// child still runs on one.
class ForcedTeamSize {
 public:
  explicit ForcedTeamSize(int32_t threads);
  ~ForcedTeamSize();
  ForcedTeamSize(const ForcedTeamSize&) = delete;
  ForcedTeamSize& operator=(const ForcedTeamSize&) = delete;

 private:
  int32_t saved_;
};

// Forgets what the loops have measured (for tests).
void ResetTeamHistory();

}  // namespace morvend

#endif
