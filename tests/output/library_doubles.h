// Stand-ins for the path library's Bezier operations: each records its
// arguments and answers as told (a reply through the holder, a failure code,
// or a throw).
#ifndef MORVEND_TESTS_OUTPUT_LIBRARY_DOUBLES_H
#define MORVEND_TESTS_OUTPUT_LIBRARY_DOUBLES_H

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "entry/smear_context.h"
#include "strevolin.h"

namespace morvend::test {

enum class Answer { kReply, kFail, kThrow };

struct LibraryLog {
  Answer answer = Answer::kReply;
  std::vector<Point2d> reply;
  int calls = 0;
  std::vector<Point2d> segment;  // first vector argument
  std::vector<Point2d> other;    // BezierSmoothLink2's second vector
  Point2d anchor{0, 0};
  Point2d handle{0, 0};
  int32_t flag = -1;             // BezierFixed's smooth, SplitBezier's mode
  double number = 0;             // the numeric argument
};

inline LibraryLog gLog;

inline int32_t Respond(ResultHolder<Point2d>& result) {
  ++gLog.calls;
  if (gLog.answer == Answer::kThrow) throw std::runtime_error("path library failure");
  if (gLog.answer == Answer::kFail) return 0;
  MorvendProducedVector(&result) = gLog.reply;
  result.commit(&result);
  return 1;
}

inline int32_t RecordingSplit(std::vector<Point2d>* segment, double length, int32_t mode,
                              ResultHolder<Point2d> result) {
  gLog.segment = *segment;
  gLog.number = length;
  gLog.flag = mode;
  return Respond(result);
}

inline int32_t RecordingFixed(std::vector<Point2d>* segment, Point2d anchor, Point2d handle,
                              int32_t smooth, double number, ResultHolder<Point2d> result) {
  gLog.segment = *segment;
  gLog.anchor = anchor;
  gLog.handle = handle;
  gLog.flag = smooth;
  gLog.number = number;
  return Respond(result);
}

inline int32_t RecordingLink(std::vector<Point2d>* first, std::vector<Point2d>* last,
                             double tension, ResultHolder<Point2d> result) {
  gLog.segment = *first;
  gLog.other = *last;
  gLog.number = tension;
  return Respond(result);
}

// A context whose path-library entry points are the real operations.
inline SmearContext RealLibraryContext() {
  SmearContext context;
  context.SplitBezier = SplitBezier;
  context.BezierFixed = BezierFixed;
  context.BezierSmoothLink2 = BezierSmoothLink2;
  return context;
}

inline void ExpectSamePoints(const std::vector<Point2d>& actual,
                             const std::vector<Point2d>& expected, double tolerance = 0) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, tolerance) << "point " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, tolerance) << "point " << i;
  }
}

// Resets the log before every test.
class LibraryDoubleTest : public ::testing::Test {
 protected:
  void SetUp() override { gLog = LibraryLog{}; }
};

}  // namespace morvend::test

#endif
