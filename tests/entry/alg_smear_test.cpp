// Alg_Smear through the module, as a host calls it: the result holder
// protocol and the failures of setup.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/test_support.h"

namespace morvend {
namespace {

namespace fs = std::filesystem;

// Four recognisable points that no call in these tests should alter.
std::vector<Point2d> Marker() { return {{1, 2}, {3, 4}, {5, 6}, {7, 8}}; }

// Coordinates are compared exactly, as the points are expected to be copied and not recomputed.
// The size check comes first so the loop stays inside both vectors.
bool Same(const std::vector<Point2d>& a, const std::vector<Point2d>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].x != b[i].x || a[i].y != b[i].y) return false;
  return true;
}

// A module folder assembled from chosen files.
std::string FolderWith(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files) {
  // File names are appended directly, so the folder string has to end in a separator. The same
  // holds for the folder used by Built.
  const std::string folder = test::FreshWorkFolder(MORVEND_TEST_NAME "-" + name);
  for (const auto& [from, to] : files) fs::copy_file(from, folder + to);
  return folder;
}

std::string Built(const char* module) { return test::ThisTestModuleFolder() + module; }

struct AlgSmear : ::testing::Test {
  void TearDown() override {
    // The harness exists only in tests that called Use. Those that build their own harness or
    // allocator make their own checks.
    if (harness) {
      EXPECT_EQ(harness->allocator.LeakReport(), "");
    }
  }
  void Use(const std::string& folder, host::MemoryImage image = host::MemoryImage(300, 200, 1)) {
    harness = std::make_unique<test::SmearHarness>(std::move(image), folder);
  }
  std::unique_ptr<test::SmearHarness> harness;
};

TEST_F(AlgSmear, FreshHolderGetsACopyOfTheTargetAndFailedCallsLeaveItAlone) {
  Use(test::ThisTestModuleFolder());
  host::HostResult result;
  // The target starts with known points, so both the copy in the holder and the committed result
  // can be recognised.
  result.chain = Marker();
  PathVector path;
  // Blank image: the call fails in some stage, never in setup.
  const int32_t code = harness->Call(test::SmearHarness::Stroke(100, 100, 140, 100), path, result);
  EXPECT_NE(code, kMorvendOk);
  // The holder is filled even though the call failed; the test stops here if not, since the
  // pointer is dereferenced next.
  ASSERT_NE(result.holder.produced, nullptr);
  EXPECT_TRUE(Same(*result.holder.produced, Marker()));
  EXPECT_NE(result.holder.release, nullptr);
  // Commit brings the produced points back into the chain and releases them. As the failed call
  // left the copy unchanged, the chain ends as it began.
  result.Commit();
  EXPECT_TRUE(Same(result.chain, Marker()));
  EXPECT_EQ(result.holder.produced, nullptr);
}

TEST_F(AlgSmear, ASetProducedVectorIsReusedAndItsReleaseKept) {
  Use(test::ThisTestModuleFolder());
  host::HostResult result;
  PathVector path;
  // The host's own produced vector and release function.
  static int releases = 0;
  // The holder takes over this vector. The release function below deletes it during Commit, so
  // `mine` must not be read after that.
  auto* mine = new std::vector<Point2d>(Marker());
  result.holder.produced = mine;
  // A lambda without captures converts to the plain function pointer the holder stores, which is
  // why the counter is static.
  result.holder.release = [](ResultHolder<Point2d>* h) {
    ++releases;
    delete h->produced;
    h->produced = nullptr;
  };
  harness->Call(test::SmearHarness::Stroke(100, 100, 140, 100), path, result);
  // Same address: the call filled the host's vector and did not replace it with one of its own.
  EXPECT_EQ(result.holder.produced, mine);
  EXPECT_TRUE(Same(*mine, Marker()));
  result.Commit();
  EXPECT_EQ(releases, 1);
}

TEST_F(AlgSmear, SetupFailuresFailTheCallAndWriteNothing) {
  struct Case {
    const char* what;
    // Pairs of source file and the name it gets in the folder. In the last case a library that
    // lacks an export is copied under the expected name, so it is found and loaded but setup still
    // fails.
    std::vector<std::pair<std::string, std::string>> files;
  } cases[] = {
      {"no edge library", {{Built("Morvend.dll"), "Morvend.dll"}, {Built("Strevolin.dll"), "Strevolin.dll"}}},
      {"no path library", {{Built("Morvend.dll"), "Morvend.dll"}, {Built("Zembor_MorvendEdge.dll"), "Zembor_MorvendEdge.dll"}}},
      {"missing export",
       {{Built("Morvend.dll"), "Morvend.dll"},
        {Built("Zembor_MorvendEdge.dll"), "Zembor_MorvendEdge.dll"},
        {std::string(MORVEND_FIXTURE_DIR) + "/PartialStrevolin.dll", "Strevolin.dll"}}},
  };
  int index = 0;
  for (const Case& k : cases) {
    // The running index gives each case its own folder, so a library copied for one case cannot
    // satisfy another.
    const std::string folder = FolderWith(std::to_string(index++), k.files);
    test::SmearHarness h(host::MemoryImage(300, 200, 1), folder);
    host::HostResult result;
    result.chain = Marker();
    PathVector path;
    EXPECT_EQ(h.Call(test::SmearHarness::Stroke(100, 100, 140, 100), path, result), kMorvendFailure) << k.what;
    // The target was copied into the holder before setup failed.
    EXPECT_TRUE(Same(*result.holder.produced, Marker())) << k.what;
    // The libraries are dealt with before the buffers, so a library failure reaches the host
    // allocator with no request.
    EXPECT_EQ(h.allocator.Requests(), 0) << k.what;
    EXPECT_FALSE(fs::exists(folder + "Recording Info.dat")) << k.what;
  }
}

TEST_F(AlgSmear, AModuleOfAnotherNameLoadsNothingAndFails) {
  // Both helper libraries are present under their right names, which leaves the module's own name
  // as the reason for the failure.
  const std::string folder = FolderWith("renamed", {{Built("Morvend.dll"), "Pen.dll"},
                                                    {Built("Zembor_MorvendEdge.dll"), "Zembor_MorvendEdge.dll"},
                                                    {Built("Strevolin.dll"), "Strevolin.dll"}});
  host::MemoryImage image(300, 200, 1);
  host::CountingAllocator allocator;
  host::SmearLibrary library;
  ASSERT_TRUE(library.Load(folder, "Pen.dll"));
  HostServices services{&image, &allocator, nullptr, nullptr};
  SmearParams params = test::SmearHarness::Stroke(100, 100, 140, 100);
  // A one-node path is emptied when parameters are taken in, so its surviving node shows that the
  // call ended before that step.
  PathVector path{PathNode{}};
  host::HostResult result;
  EXPECT_EQ(library.AlgSmear()(&services, &params, &path, &result.holder), kMorvendFailure);
  EXPECT_EQ(path.size(), 1u);  // not even taken in
  EXPECT_EQ(allocator.Requests(), 0);
  EXPECT_EQ(image.ReadCount(), 0);
}

TEST_F(AlgSmear, BadSizesAndStrokesFailWithoutAllocating) {
  struct Case {
    const char* what;
    // -1 keeps the image's real size of 300 by 200. The negative case therefore uses -7 and -9,
    // which cannot be mistaken for that marker.
    int32_t reportWidth, reportHeight;
    SmearParams stroke;
  } cases[] = {
      {"stroke far outside", -1, -1, test::SmearHarness::Stroke(100000, 100000, 100010, 100000)},
      {"stroke at int32 extremes", -1, -1, test::SmearHarness::Stroke(INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX)},
      {"negative size", -7, -9, test::SmearHarness::Stroke(10, 10, 20, 10)},
      {"zero size", 0, 0, test::SmearHarness::Stroke(10, 10, 20, 10)},
      {"area beyond 32 bits", INT32_MAX, INT32_MAX, test::SmearHarness::Stroke(0, 0, 2000000000, 2000000000)},
  };
  for (const Case& k : cases) {
    test::SmearHarness h(host::MemoryImage(300, 200, 1), test::ThisTestModuleFolder());
    if (k.reportWidth != -1) h.image.ReportSize(k.reportWidth, k.reportHeight);
    host::HostResult result;
    PathVector path;
    EXPECT_EQ(h.Call(k.stroke, path, result), kMorvendFailure) << k.what;
    EXPECT_EQ(h.allocator.Requests(), 0) << k.what;
    // The chain was empty, so the holder must carry an empty vector, not a null pointer.
    EXPECT_TRUE(result.holder.produced->empty()) << k.what;
  }
}

TEST_F(AlgSmear, EveryRefusedSetupBufferIsASetupFailureNotARefusedBuffer) {
  // Setup makes eight requests, two for each of its four images. The expected code is the general
  // failure, whereas a refusal inside the edge-map stage gives kMorvendAllocatorRefused.
  for (int64_t k = 1; k <= 8; ++k) {
    test::SmearHarness h(host::MemoryImage(300, 200, 3), test::ThisTestModuleFolder());
    // The allocator is new in each round, so k is the request's position without any offset.
    h.allocator.RefuseRequest(k);
    host::HostResult result;
    PathVector path;
    EXPECT_EQ(h.Call(test::SmearHarness::Stroke(100, 100, 140, 100), path, result), kMorvendFailure) << k;
    EXPECT_EQ(h.allocator.LeakReport(), "") << k;
    EXPECT_EQ(h.image.ReadCount(), 0) << k;
  }
}

TEST_F(AlgSmear, NoAllocatorFailsTheCall) {
  Use(test::ThisTestModuleFolder());
  // Cleared in the services after Use has built the harness. The harness keeps its allocator
  // object, which TearDown still asks for its leak report.
  harness->services.allocator = nullptr;
  host::HostResult result;
  PathVector path;
  EXPECT_EQ(harness->Call(test::SmearHarness::Stroke(100, 100, 140, 100), path, result), kMorvendFailure);
  EXPECT_EQ(harness->image.ReadCount(), 0);
}

TEST_F(AlgSmear, AOneNodePathIsEmptiedInTheHostsVector) {
  Use(test::ThisTestModuleFolder());
  // A single node is too short to count as a path. The vector is the host's own, so the host sees
  // it emptied whatever the call returns, and the code is not checked here.
  PathVector path{PathNode{{5, 5}, {5, 5}, {5, 5}, 0}};
  host::HostResult result;
  harness->Call(test::SmearHarness::Stroke(100, 100, 140, 100), path, result);
  EXPECT_TRUE(path.empty());
}

TEST_F(AlgSmear, NullArgumentsAreRefused) {
  Use(test::ThisTestModuleFolder());
  SmearParams params = test::SmearHarness::Stroke(100, 100, 140, 100);
  PathVector path;
  host::HostResult result;
  // Called through the raw function pointer because a null argument has to be passed. Each call
  // below has one null and otherwise valid arguments, so that null alone must cause the refusal.
  MorvendAlgSmearFn smear = harness->library.AlgSmear();
  EXPECT_EQ(smear(nullptr, &params, &path, &result.holder), kMorvendFailure);
  EXPECT_EQ(smear(&harness->services, nullptr, &path, &result.holder), kMorvendFailure);
  EXPECT_EQ(smear(&harness->services, &params, &path, nullptr), kMorvendFailure);
}

}  // namespace
}  // namespace morvend
