// Team sizes of the parallel loops: the work, the host's limit and a forced
// size bound them; whatever was measured, a run never leaves those bounds.
#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>

#include "entry/parallel_team.h"

namespace morvend {
namespace {

TEST(ParallelTeam, SmallWorkRunsOnTheCallingThread) {
  ResetTeamHistory();
  for (const ParallelLoop loop : {ParallelLoop::kBilateralGrid, ParallelLoop::kNodeLinking})
    for (const int64_t work : {int64_t(0), int64_t(1), int64_t(1000)}) {
      EXPECT_EQ(TeamForWork(loop, work), 1);
      EXPECT_EQ(TeamRun(loop, work).Threads(), 1);
    }
  EXPECT_EQ(TeamForWork(ParallelLoop::kNodeLinking, int64_t(1) << 40), kLargestTeam);
}

TEST(ParallelTeam, RunsStayWithinTheWorkAndTheHostsLimit) {
  ResetTeamHistory();
  // Puts the host's thread limit back on every way out.
  struct SavedThreadLimit {
    int saved = omp_get_max_threads();
    ~SavedThreadLimit() { omp_set_num_threads(saved); }
  } savedLimit;
  for (const int limit : {1, 3, 16}) {
    omp_set_num_threads(limit);
    for (int32_t run = 0; run < 40; ++run) {
      const int64_t work = (run % 4 + 1) * 40000;  // pixels: a team of 1 to 4 at most
      const TeamRun team(ParallelLoop::kBilateralGrid, work);
      EXPECT_GE(team.Threads(), 1);
      EXPECT_LE(team.Threads(), std::min(limit, TeamForWork(ParallelLoop::kBilateralGrid, work)));
    }
  }
}

TEST(ParallelTeam, AForcedSizeHoldsWhileItLives) {
  {
    const ForcedTeamSize forced(3);
    EXPECT_EQ(TeamRun(ParallelLoop::kNodeLinking, 1).Threads(), 3);
    {
      const ForcedTeamSize inner(1);
      EXPECT_EQ(TeamRun(ParallelLoop::kNodeLinking, int64_t(1) << 30).Threads(), 1);
    }
    EXPECT_EQ(TeamRun(ParallelLoop::kNodeLinking, 1).Threads(), 3);
  }
  EXPECT_EQ(TeamRun(ParallelLoop::kNodeLinking, 1).Threads(), 1);
}

}  // namespace
}  // namespace morvend
