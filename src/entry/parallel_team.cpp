#include "entry/parallel_team.h"

#include <omp.h>

#include <algorithm>
#include <array>

#include "platform/fork_guard.h"

namespace morvend {
namespace {

// Fewest items worth a thread of its own: below this the wake-up of one
// more worker costs about what it saves (tens of microseconds).
constexpr int64_t kItemsPerThread[kParallelLoopCount] = {
    32 * 1024,  // grid pixels: about 0.5 ms on one thread
    2 * 1024,   // corners: about 0.05 ms on one thread
};

// Every so many runs, one run tries a neighbouring team size; more often
// while a neighbour has not been measured, so that a new process soon
// knows what pays.
constexpr uint32_t kTrialEvery = 8;
constexpr uint32_t kFirstTrialsEvery = 2;
// Weight of the newest run in a size's running mean of time per item.
constexpr double kNewestWeight = 0.5;

struct LoopHistory {
  std::array<double, kTeamSizeCount> secondsPerItem{};  // 0: not measured yet
  int32_t chosen = kTeamSizeCount - 1;                   // index into kTeamSizes
  uint32_t runs = 0;
  bool trialUpwards = false;
};

int32_t forcedTeamSize = 0;  // 0: chosen by the loop

std::array<LoopHistory, kParallelLoopCount>& Histories() {
  static std::array<LoopHistory, kParallelLoopCount> histories{};
  return histories;
}

int32_t IndexOfSize(int32_t threads) {
  int32_t index = 0;
  while (index + 1 < kTeamSizeCount && kTeamSizes[index + 1] <= threads) ++index;
  return index;
}

// The size to run with, out of the sizes 0 ... largest (indices).
int32_t ChooseSize(LoopHistory& history, int32_t largest) {
  const int32_t best = std::min(history.chosen, largest);
  const int32_t up = std::min(best + 1, largest), down = std::max(best - 1, 0);
  const bool unmeasured = history.secondsPerItem[size_t(up)] == 0.0 || history.secondsPerItem[size_t(down)] == 0.0;
  if (++history.runs % (unmeasured ? kFirstTrialsEvery : kTrialEvery) != 0) return best;
  // A trial: an unmeasured neighbour first, else alternately up and down.
  if (history.secondsPerItem[size_t(up)] == 0.0) return up;
  if (history.secondsPerItem[size_t(down)] == 0.0) return down;
  history.trialUpwards = !history.trialUpwards;
  return history.trialUpwards ? up : down;
}

void Record(LoopHistory& history, int32_t size, double secondsPerItem) {
  double& mean = history.secondsPerItem[size_t(size)];
  mean = mean == 0.0 ? secondsPerItem : kNewestWeight * secondsPerItem + (1.0 - kNewestWeight) * mean;
  int32_t best = -1;
  for (int32_t s = 0; s < kTeamSizeCount; ++s) {
    const double m = history.secondsPerItem[size_t(s)];
    if (m != 0.0 && (best < 0 || m < history.secondsPerItem[size_t(best)])) best = s;
  }
  history.chosen = best;
}

}  // namespace

int32_t TeamForWork(ParallelLoop loop, int64_t work) {
  const int64_t threads = work / kItemsPerThread[int32_t(loop)];
  return int32_t(std::clamp<int64_t>(threads, 1, kLargestTeam));
}

TeamRun::TeamRun(ParallelLoop loop, int64_t work) : loop_(loop), work_(work), threads_(1), timed_(false) {
  if (platform::InForkedChild()) return;
  if (forcedTeamSize > 0) {
    threads_ = forcedTeamSize;
    return;
  }
  int32_t largest = TeamForWork(loop, work);
  largest = std::min(largest, std::max(omp_get_max_threads(), 1));
  if (largest <= 1) return;  // nothing to choose: not timed
  LoopHistory& history = Histories()[size_t(loop)];
  threads_ = kTeamSizes[ChooseSize(history, IndexOfSize(largest))];
  timed_ = true;
  begin_ = std::chrono::steady_clock::now();
}

TeamRun::~TeamRun() {
  if (!timed_) return;
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin_).count();
  // A clock that did not advance says nothing; keep the means positive.
  Record(Histories()[size_t(loop_)], IndexOfSize(threads_), std::max(seconds, 1e-9) / double(work_));
}

ForcedTeamSize::ForcedTeamSize(int32_t threads) : saved_(forcedTeamSize) { forcedTeamSize = std::max(threads, 0); }
ForcedTeamSize::~ForcedTeamSize() { forcedTeamSize = saved_; }

void ResetTeamHistory() { Histories() = {}; }

}  // namespace morvend
