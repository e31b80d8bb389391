// The stroke record file: its bytes, missing and short files, an unwritable
// folder, and the host's coordinates behind a clamped region of interest.
#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "entry/host_interfaces.h"
#include "entry/smear_context.h"
#include "joining/stroke_record.h"
#include "support/scenes.h"
#include "support/test_support.h"

namespace morvend {
namespace {

// A test path as the platform layer takes it (wide on Windows).
platform::NativePath AsNative(const std::string& path) { return std::filesystem::path(path).native(); }

std::string RecordPath(const std::string& name) {
  return test::FreshWorkFolder(std::string("stroke-record-") + name) + "Recording Info.dat";
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

std::vector<uint8_t> LittleEndian(std::initializer_list<int32_t> values) {
  std::vector<uint8_t> bytes;
  for (int32_t v : values)
    for (int b = 0; b < 4; ++b) bytes.push_back(uint8_t(uint32_t(v) >> (8 * b)));
  return bytes;
}

struct RecordCase {
  IntRect roi;
  IntPoint start, end;  // the host's coordinates
  IntPoint roiStart, roiEnd;  // relative to the ROI, as setup leaves them
};

TEST(StrokeRecord, WritesTheHostCoordinatesAsLittleEndianBytesAndReadsThemBack) {
  const RecordCase cases[] = {
      {{0, 0, 500, 500}, {10, 20}, {110, 20}, {10, 20}, {110, 20}},
      {{300, 40, 900, 600}, {10, 20}, {400, 100}, {-290, -20}, {100, 60}},
      {{INT32_MAX - 5, 0, INT32_MAX, 1}, {INT32_MAX, -7}, {INT32_MAX - 6, 0}, {5, -7}, {-1, 0}},
      {{INT32_MIN + 5, 0, 0, 1}, {INT32_MIN, 0}, {INT32_MIN + 5, INT32_MAX}, {-5, 0}, {0, INT32_MAX}},
  };
  int index = 0;
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(index++);
    SmearContext context;
    const std::string path = RecordPath("roundtrip");
    context.strokeFilePath = AsNative(path);
    context.roiRect = c.roi;
    context.strokeStart = c.start;
    context.strokeEnd = c.end;
    context.roiStrokeStart = c.roiStart;
    context.roiStrokeEnd = c.roiEnd;
    ASSERT_TRUE(WriteStrokeRecord(context));
    const int32_t e[4] = {c.start.x, c.start.y, c.end.x, c.end.y};
    EXPECT_EQ(test::ReadFileBytes(path), LittleEndian({e[0], e[1], e[2], e[3]}));
    int32_t out[4] = {0, 0, 0, 0};
    ReadStrokeRecord(context.strokeFilePath, out);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], e[i]) << "value " << i;
  }
}

TEST(StrokeRecord, MissingAndShortFilesLeaveUnreadValuesAlone) {
  const std::string path = RecordPath("short");
  int32_t out[4] = {0, 0, 0, 0};
  ReadStrokeRecord(AsNative(path), out);  // no file
  for (int32_t v : out) EXPECT_EQ(v, 0);

  // Six bytes: the first value whole, the low half of the second.
  WriteBytes(path, {0x0A, 0x00, 0x00, 0x00, 0x34, 0x12});
  ReadStrokeRecord(AsNative(path), out);
  EXPECT_EQ(out[0], 10);
  EXPECT_EQ(out[1], 0x1234);
  EXPECT_EQ(out[2], 0);
  EXPECT_EQ(out[3], 0);

  WriteBytes(path, {});
  int32_t preset[4] = {1, 2, 3, 4};
  ReadStrokeRecord(AsNative(path), preset);
  EXPECT_EQ(preset[0], 1);
  EXPECT_EQ(preset[3], 4);
}

TEST(StrokeRecord, AnUnwritableLocationIsReportedAndNothingElse) {
  SmearContext context;
  const std::string path = test::FreshWorkFolder("stroke-record-unwritable") + "no such folder/Recording Info.dat";
  context.strokeFilePath = AsNative(path);
  context.strokeStart = {1, 2};
  EXPECT_FALSE(WriteStrokeRecord(context));
  EXPECT_TRUE(test::ReadFileBytes(path).empty());
}

// A delivered stroke is kept in memory for its record's place: it wins over
// that file (stale, or never written), and answers for no other file.
TEST(StrokeRecord, TheDeliveredStrokeIsRememberedForItsOwnFile) {
  const std::string folder = test::FreshWorkFolder("stroke-record-memory");
  const std::string written = folder + "Recording Info.dat";
  const std::string blocked = folder + "blocked/Recording Info.dat";
  const std::string other = folder + "other.dat";
  std::filesystem::create_directories(blocked);  // a folder where the file should be
  WriteBytes(other, LittleEndian({1, 2, 3, 4}));
  struct Case {
    std::string path;
    bool fileWritten;
  } cases[] = {{written, true}, {blocked, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    SmearContext context;
    context.strokeFilePath = AsNative(c.path);
    context.roiRect = {100, 200, 600, 700};
    context.strokeStart = {110, 220};
    context.strokeEnd = {70, 240};
    context.roiStrokeStart = {10, 20};
    context.roiStrokeEnd = {-30, 40};
    RememberDeliveredStroke(context);
    if (c.fileWritten) {
      EXPECT_EQ(test::ReadFileBytes(c.path), LittleEndian({110, 220, 70, 240}));
      WriteBytes(c.path, LittleEndian({9, 9, 9, 9}));  // changed behind our back
    } else {
      EXPECT_TRUE(std::filesystem::is_directory(c.path));
    }
    int32_t out[4] = {0, 0, 0, 0};
    RecallStroke(context.strokeFilePath, out);
    EXPECT_EQ(std::vector<int32_t>(out, out + 4), (std::vector<int32_t>{110, 220, 70, 240}));
    RecallStroke(AsNative(other), out);
    EXPECT_EQ(std::vector<int32_t>(out, out + 4), (std::vector<int32_t>{1, 2, 3, 4}));
  }
}

// Setup makes the stroke ROI-relative; the record still holds what the host passed.
TEST(StrokeRecord, AClampedRegionOfInterestStillRecordsTheHostCoordinates) {
  struct Case {
    IntPoint start, end;
  };
  const Case cases[] = {{{900, 850}, {990, 880}},   // ROI clamped right and bottom
                        {{3, 4}, {60, 30}},         // clamped left and top
                        {{999, 0}, {999, 899}}};    // along the border
  const std::string modules = test::BuiltModuleFolder() + "/";
  for (const Case& c : cases) {
    host::MemoryImage image(1000, 900, 1);
    host::CountingAllocator allocator;
    CurrentHost() = HostInterfaces{&image, &allocator, nullptr};
    SmearContext context;
    StageImages images;
    const std::string record = RecordPath("clamped");
    context.edgeLibraryPath = AsNative(modules + "Zembor_MorvendEdge.dll");
    context.pathLibraryPath = AsNative(modules + "Strevolin.dll");
    context.strokeFilePath = AsNative(record);
    PathVector path;
    TakeParameters(context, SmearParams{c.start, c.end, 0, 0, 0, 0, 6, 10}, &path);
    ASSERT_TRUE(morvend::Setup(context, images));
    EXPECT_TRUE(context.roiRect.x0 == 0 || context.roiRect.y0 == 0 || context.roiRect.x1 == 1000 ||
                context.roiRect.y1 == 900);
    EXPECT_TRUE(WriteStrokeRecord(context));
    EXPECT_EQ(test::ReadFileBytes(record),
              LittleEndian({c.start.x, c.start.y, c.end.x, c.end.y}));
    morvend::Teardown(context, images);
    EXPECT_EQ(allocator.LeakReport(), "");
  }
  CurrentHost() = HostInterfaces{};
}

// Through the module: a call that fails in setup keeps the previous record.
TEST(StrokeRecord, ACallThatStopsBeforeJoiningLeavesThePreviousRecord) {
  const std::string folder = test::ThisTestModuleFolder();
  const std::string path = folder + "Recording Info.dat";
  const std::vector<uint8_t> previous = LittleEndian({10, 20, 110, 20});
  WriteBytes(path, previous);
  test::SmearHarness harness(host::MemoryImage(300, 200, 1), folder);
  host::HostResult result;
  PathVector nodes;
  // Beyond the image: the region of interest has no area.
  EXPECT_EQ(harness.Call(test::SmearHarness::Stroke(5000, 5000, 5100, 5000), nodes, result),
            kMorvendFailure);
  EXPECT_EQ(test::ReadFileBytes(path), previous);
}

// Through the module: a stroke along a clean edge whose region of interest is
// clamped at the image border delivers and is recorded as passed.
TEST(StrokeRecord, AStrokeAlongAnEdgeNearTheBorderIsRecordedAsTheHostPassedIt) {
  const std::string folder = test::ThisTestModuleFolder();
  const std::string path = folder + "Recording Info.dat";
  std::remove(path.c_str());
  test::SmearHarness harness(
      test::DrawScene(1200, 500, 1, test::Rectangle(600, 100, 1150, 450), {40, 40, 40}, {220, 220, 220}),
      folder);
  host::HostResult result;
  PathVector nodes;
  ASSERT_EQ(harness.Call(test::SmearHarness::Stroke(900, 100, 1000, 100), nodes, result), kMorvendOk);
  EXPECT_EQ(test::ReadFileBytes(path), LittleEndian({900, 100, 1000, 100}));
  EXPECT_EQ(harness.allocator.LeakReport(), "");
}

}  // namespace
}  // namespace morvend
