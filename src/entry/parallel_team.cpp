#include "entry/parallel_team.h"

#include <omp.h>

#include <algorithm>
#include <array>

#include "platform/fork_guard.h"

namespace morvend {
namespace {

// Fewest items worth a thread of its own, about half a millisecond of work
// on one thread: below that, a worker that finds no free core at once in a
// busy host costs more than it can save.
constexpr int64_t kItemsPerThread[kParallelLoopCount] = {
    32 * 1024,  // grid pixels
    16 * 1024,  // corners
};

// Every so many runs, one run tries a neighbouring team size; more often
// while a neighbour has not been measured, so that a new process soon
// knows what pays.
constexpr uint32_t kTrialEvery = 8;
constexpr uint32_t kFirstTrialsEvery = 2;
// A size's estimate is the median of its last three runs' time per item:
// one run slowed by the host (a worker that found no core in time) does not
// move it, two in a row do.
constexpr size_t kSamples = 3;
// Per step up in team size (a doubling), how much less time per item a
// team must take than its estimate says: its workers spin for a while after
// the loop, taking cores from the calling thread's next steps and from the
// host's threads, which the loop's own time does not show. On an idle
// machine the grid's team of 8 takes about a fifth of one thread's time.
constexpr double kLargerTeamMargin = 0.25;
constexpr double kShortestRunSeconds = 1e-9;

struct SizeSamples {
  std::array<double, kSamples> secondsPerItem{};
  size_t count = 0;  // runs recorded, up to kSamples
  size_t next = 0;

  bool Measured() const { return count != 0; }
  void Add(double value) {
    secondsPerItem[next] = value;
    next = (next + 1) % kSamples;
    count = std::min(count + 1, kSamples);
  }
  // The median of three; of two the larger, of one that one.
  double Estimate() const {
    const double a = secondsPerItem[0], b = secondsPerItem[1], c = secondsPerItem[2];
    if (count == 1) return a;
    if (count == 2) return std::max(a, b);
    return std::max(std::min(a, b), std::min(std::max(a, b), c));
  }
};

struct LoopHistory {
  std::array<SizeSamples, kTeamSizeCount> sizes{};
  int32_t chosen = kTeamSizeCount - 1;  // index into kTeamSizes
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
  const bool unmeasured = !history.sizes[size_t(up)].Measured() || !history.sizes[size_t(down)].Measured();
  if (++history.runs % (unmeasured ? kFirstTrialsEvery : kTrialEvery) != 0) return best;
  // A trial: an unmeasured neighbour first, else alternately up and down.
  if (!history.sizes[size_t(up)].Measured()) return up;
  if (!history.sizes[size_t(down)].Measured()) return down;
  history.trialUpwards = !history.trialUpwards;
  return history.trialUpwards ? up : down;
}

void Record(LoopHistory& history, int32_t size, double secondsPerItem) {
  history.sizes[size_t(size)].Add(secondsPerItem);
  int32_t best = -1;
  double bestEstimate = 0.0;
  for (int32_t s = 0; s < kTeamSizeCount; ++s) {
    if (!history.sizes[size_t(s)].Measured()) continue;
    const double estimate = history.sizes[size_t(s)].Estimate() * (1.0 + kLargerTeamMargin * s);
    if (best < 0 || estimate < bestEstimate) best = s, bestEstimate = estimate;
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
  // A clock that did not advance says nothing; keep the estimates positive.
  Record(Histories()[size_t(loop_)], IndexOfSize(threads_),
         std::max(seconds, kShortestRunSeconds) / double(work_));
}

ForcedTeamSize::ForcedTeamSize(int32_t threads) : saved_(forcedTeamSize) { forcedTeamSize = std::max(threads, 0); }
ForcedTeamSize::~ForcedTeamSize() { forcedTeamSize = saved_; }

void ResetTeamHistory() { Histories() = {}; }

}  // namespace morvend
