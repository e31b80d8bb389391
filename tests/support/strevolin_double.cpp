/*
 * Plays back one shared script: each call is counted and its nodes copied first, then it throws,
 * returns the scripted code or delivers the pixels, in that order.
 */
#include "support/strevolin_double.h"

#include <stdexcept>

namespace morvend::test {

StrevolinScript& Script() {
  static StrevolinScript script;
  return script;
}

int32_t ScriptedStrevolin(std::vector<PathNode>* nodes, ResultHolder<IntPoint> holder) {
  StrevolinScript& script = Script();
  ++script.calls;
  script.nodesGiven = *nodes;
  if (script.raise) throw std::runtime_error("path library failure");
  if (script.code != 0) return script.code;
  MorvendProducedVector(&holder) = script.pixels;
  holder.commit(&holder);
  return 0;
}

}  // namespace morvend::test
