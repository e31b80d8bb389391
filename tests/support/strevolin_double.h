// A stand-in for the path library's Strevolin: delivers a chosen pixel list
// through the ResultHolder protocol and records the nodes it was given.
#ifndef MORVEND_TESTS_STREVOLIN_DOUBLE_H
#define MORVEND_TESTS_STREVOLIN_DOUBLE_H

#include <cstdint>
#include <vector>

#include "morvend.h"

namespace morvend::test {

struct StrevolinScript {
  std::vector<IntPoint> pixels;  // delivered on success
  int32_t code = 0;              // non-zero: fail without delivering
  bool raise = false;            // throw instead of returning
  int calls = 0;
  std::vector<PathNode> nodesGiven;
};

// The script the double follows; reset it before each test.
StrevolinScript& Script();

int32_t ScriptedStrevolin(std::vector<PathNode>* nodes, ResultHolder<IntPoint> holder);

}  // namespace morvend::test

#endif
