/*
 * Checks what happens before the first stage runs: finding the module's folder, computing the
 * region around a stroke, taking in parameters, and acquiring and releasing libraries and image
 * buffers. The tests of the context share one order of calls: TakeParameters fills a SmearContext,
 * Setup loads and allocates, and Teardown releases, also after a Setup that failed. Image,
 * allocator and converter reach that code through the global CurrentHost, which the fixture points
 * at its own members and some tests alter midway. Counting allocators show that each path gives
 * back what it took.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "entry/byte_image.h"
#include "entry/host_interfaces.h"
#include "entry/smear_context.h"
#include "support/test_support.h"

namespace morvend {
namespace {

// A test path as the platform layer takes it (wide on Windows).
platform::NativePath AsNative(const std::string& path) { return std::filesystem::path(path).native(); }

TEST(ModuleFolder, ComesFromTheModulesOwnFileName) {
  // Windows finds a file whatever the case of its name, and the loader hands
  // back the spelling the host used; POSIX names are exact.
#ifdef _WIN32
  constexpr bool kAnyCase = true;
#else
  constexpr bool kAnyCase = false;
#endif
  struct Case {
    const char* fileName;
    const char* folder;
    // Cases with this flag differ from the module's name in case only. They expect the folder on
    // Windows and an empty name elsewhere, where such a file is another module.
    bool otherCase;  // the folder only where names match in any case
  } cases[] = {
      {"/opt/editor/plugins/Morvend.dll", "/opt/editor/plugins/", false},
      {"C:\\Program Files\\Editor\\Plug-ins\\Morvend.dll", "C:\\Program Files\\Editor\\Plug-ins\\", false},
      {"D:\\My Tools\\pen folder\\Morvend.dll", "D:\\My Tools\\pen folder\\", false},
      {"C:/mixed\\seps/Morvend.dll", "C:/mixed\\seps/", false},
      {"Morvend.dll", "", false},  // no folder at all: relative to the working folder
      {"/opt/Morvend.dll.old/Other.dll", "", false},
      {"/opt/plugins/morvend.dll", "/opt/plugins/", true},
      {"C:\\Editor\\MORVEND.DLL", "C:\\Editor\\", true},
      {"C:\\Editor\\MorVend.Dll", "C:\\Editor\\", true},
      {"C:\\Editor\\Morvend.dl", "", false},
      {"/opt/plugins/OldMorvend.dll", "", false},     // a longer name is another module
      {"/opt/plugins/oldmorvend.dll", "", false},
      {"/opt/Morvend.dll/x/Morvend.dll", "/opt/Morvend.dll/x/", false},
      {"", "", false},
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const char* expected = c.otherCase && !kAnyCase ? "" : c.folder;
    EXPECT_TRUE(ModuleFolderFromFileName(platform::NativeName(c.fileName)) ==
                platform::NativeName(expected))
        << "case " << i << ": " << c.fileName;
  }
}

TEST(Roi, FollowsTheStrokeAndStaysInsideTheImage) {
  // The region is centred on the middle of the stroke and reaches out by the stroke's length, but
  // by at least 400, and is then clamped to the image. From 700 to 1300 the middle is 1000 and the
  // length 600, giving 400 to 1600; a length of 300 falls back to 400, giving 600 to 1400. The
  // right and bottom edges are exclusive.
  struct Case {
    IntPoint s, e;
    int32_t w, h;
    IntRect roi;
  } cases[] = {
      {{1000, 1000}, {1000, 1000}, 3000, 3000, {600, 600, 1400, 1400}},  // minimum reach
      {{1000, 1000}, {1000, 1000}, 1200, 1100, {600, 600, 1200, 1100}},  // clamped right/bottom
      {{100, 50}, {100, 50}, 3000, 3000, {0, 0, 500, 450}},              // clamped left/top
      {{700, 1000}, {1300, 1000}, 4000, 4000, {400, 400, 1600, 1600}},   // 600 long: reach 600
      {{850, 1000}, {1150, 1000}, 4000, 4000, {600, 600, 1400, 1400}},   // 300 long: reach 400
      {{-3, -3}, {0, 0}, 10, 10, {0, 0, 10, 10}},                        // -3/2 truncates to -1
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    const IntRect r = ComputeRoi(cases[i].s, cases[i].e, cases[i].w, cases[i].h);
    EXPECT_EQ(r.x0, cases[i].roi.x0) << "case " << i;
    EXPECT_EQ(r.y0, cases[i].roi.y0) << "case " << i;
    EXPECT_EQ(r.x1, cases[i].roi.x1) << "case " << i;
    EXPECT_EQ(r.y1, cases[i].roi.y1) << "case " << i;
  }
}

TEST(Roi, ExtremeStrokesDoNotOverflow) {
  // The distance from lo to hi is 2^32 - 1, and hi plus a reach of 400 passes the top of the
  // range, so neither can be worked out in 32 bits.
  const int32_t lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
  const IntRect spanning = ComputeRoi({lo, lo}, {hi, hi}, 640, 480);
  EXPECT_EQ(spanning.x0, 0);
  EXPECT_EQ(spanning.x1, 640);
  const IntRect beyond = ComputeRoi({hi, hi}, {hi, hi}, 640, 480);
  // Clamping leaves x0 beyond the image while x1 stops at its width. An empty region therefore
  // shows as x0 >= x1, not as zeros, and code that uses it must test for that before taking a
  // width.
  EXPECT_GE(beyond.x0, beyond.x1);  // no area
  const IntRect before = ComputeRoi({lo, lo}, {lo + 5, lo}, 640, 480);
  EXPECT_GE(before.x0, before.x1);
}

struct ContextFixture : ::testing::Test {
  void SetUp() override {
    CurrentHost() = HostInterfaces{&image, &allocator, &converter};
    folder = test::ThisTestModuleFolder();
  }
  // Runs after each test body, so a block that a test forgot to release fails that test.
  void TearDown() override { EXPECT_EQ(allocator.LeakReport(), ""); }

  // The paths name the libraries that Setup will load, so a test can still change them in the
  // returned context. TakeParameters reads the image size from the current host, which must be in
  // place by now, and may empty the caller's path.
  SmearContext ReadyContext(SmearParams params, PathVector* path = nullptr) {
    SmearContext context;
    context.edgeLibraryPath = AsNative(folder + "Zembor_MorvendEdge.dll");
    context.pathLibraryPath = AsNative(folder + "Strevolin.dll");
    context.strokeFilePath = AsNative(folder + "Recording Info.dat");
    TakeParameters(context, params, path);
    return context;
  }

  host::MemoryImage image{1000, 800, 3};
  host::CountingAllocator allocator;
  host::ChannelConverter converter;
  std::string folder;
};

TEST_F(ContextFixture, IntakeCopiesTheParameters) {
  SmearParams params{{10, 20}, {30, 40}, 1, 2, 3, 4, 8, 9};
  SmearContext context = ReadyContext(params);
  StageImages images;
  EXPECT_EQ(context.imageWidth, 1000);
  EXPECT_EQ(context.imageHeight, 800);
  // No argument is 4.5 or 10, so the tolerance and the window mode are not plain copies of what
  // the host passed.
  EXPECT_DOUBLE_EQ(context.fitTolerance, 4.5);
  EXPECT_EQ(context.cornerScale, 8);
  EXPECT_EQ(context.windowMode, 10);
  // Each flag gets its own decimal digit: 1 + 2 * 10 + 3 * 100 + 4 * 1000 = 4321. Two flags
  // swapped on the way in would change the number.
  EXPECT_EQ(context.greyEdges + context.detectorOption * 10 + context.singlePiece * 100 +
                context.closePath * 1000,
            4321);
  EXPECT_FALSE(context.hasPath);
}

TEST_F(ContextFixture, OneNodePathIsEmptiedLongerPathsAreKept) {
  PathNode node{{1, 1}, {2, 2}, {3, 3}, 7};
  PathVector one{node};
  SmearContext a = ReadyContext(test::SmearHarness::Stroke(5, 5, 9, 9), &one);
  // The caller's own vector is cleared, not just ignored, so no stale node is left in it.
  EXPECT_TRUE(one.empty());
  EXPECT_FALSE(a.hasPath);
  PathVector two{node, node};
  SmearContext b = ReadyContext(test::SmearHarness::Stroke(5, 5, 9, 9), &two);
  EXPECT_EQ(two.size(), 2u);
  EXPECT_TRUE(b.hasPath);
}

TEST_F(ContextFixture, SetupMakesTheRoiRelativeAndAllocatesFourBuffers) {
  SmearContext context = ReadyContext(test::SmearHarness::Stroke(500, 400, 520, 410));
  StageImages images;
  // The qualified name is needed: inside a TEST_F body a plain Setup would find the member that
  // googletest declares to catch a misspelt SetUp.
  ASSERT_TRUE(morvend::Setup(context, images));
  // The middle of the stroke is (510, 405) and the reach 400, so the region is 110 to 910 across
  // and 5 to 805 down, cut to 800 by the image. Stroke points become relative by taking off the
  // corner: 500 - 110 = 390 and 400 - 5 = 395.
  EXPECT_EQ(context.roiRect.x0, 110);
  EXPECT_EQ(context.roiRect.y0, 5);
  EXPECT_EQ(context.roiRect.x1, 910);
  EXPECT_EQ(context.roiRect.y1, 800);
  EXPECT_EQ(context.roiWidth, 800);
  EXPECT_EQ(context.roiHeight, 795);
  EXPECT_EQ(context.roiArea, 800 * 795);
  EXPECT_EQ(context.roiStrokeStart.x, 390);
  EXPECT_EQ(context.roiStrokeStart.y, 395);
  EXPECT_EQ(context.roiStrokeEnd.x, 410);
  EXPECT_EQ(context.roiStrokeEnd.y, 405);
  // The host's points stay as the host passed them.
  EXPECT_EQ(context.strokeStart.x, 500);
  EXPECT_EQ(context.strokeStart.y, 400);
  EXPECT_EQ(context.strokeEnd.x, 520);
  EXPECT_EQ(context.strokeEnd.y, 410);
  EXPECT_EQ(context.channelCount, 3);
  // Each channel is one row as long as the whole region, so a row pointer serves as a complete
  // plane.
  EXPECT_EQ(images.channelPlanes.rowCount, 3);
  EXPECT_EQ(images.channelPlanes.rowLength, 800 * 795);
  EXPECT_TRUE(images.edgeMap.Exists() && images.edgeImageA.Exists() && images.edgeImageB.Exists());
  EXPECT_NE(context.Ix_ImageEdgesDetect, nullptr);
  EXPECT_NE(context.BezierSmoothLink2, nullptr);
  // Four images with two blocks each, the pixels and the table of row pointers.
  EXPECT_EQ(allocator.LiveBlocks(), 8u);
  Teardown(context, images);
  EXPECT_EQ(context.edgeLibrary, nullptr);
  EXPECT_FALSE(images.edgeMap.Exists());
}

TEST_F(ContextFixture, EverySetupFailureIsReportedAndReleased) {
  const SmearParams stroke = test::SmearHarness::Stroke(500, 400, 520, 410);
  struct Case {
    const char* what;
    // Runs after the parameters are taken in and before Setup, so it can spoil either the context
    // or the shared host.
    std::function<void(SmearContext&)> spoil;
  } cases[] = {
      {"missing edge library", [&](SmearContext& c) { c.edgeLibraryPath = AsNative(folder + "Nothing.dll"); }},
      {"missing path library", [&](SmearContext& c) { c.pathLibraryPath = AsNative(folder + "Nothing.dll"); }},
      {"no paths", [&](SmearContext& c) { c.edgeLibraryPath.clear(); }},
      {"missing export", [&](SmearContext& c) {
         c.pathLibraryPath = AsNative(MORVEND_FIXTURE_DIR "/PartialStrevolin.dll");
       }},
      {"no allocator", [&](SmearContext&) { CurrentHost().allocator = nullptr; }},
      {"stroke outside the image", [&](SmearContext& c) {
         c.strokeStart = {5000, 5000};
         c.strokeEnd = {5000, 5000};
       }},
      {"negative image size", [&](SmearContext& c) { c.imageWidth = -5; }},
      {"no channels", [&](SmearContext&) { image.ReportChannels(0); }},
      {"absurd channel count", [&](SmearContext&) { image.ReportChannels(1 << 30); }},
  };
  for (const Case& k : cases) {
    SmearContext context = ReadyContext(stroke);
    StageImages images;
    k.spoil(context);
    EXPECT_FALSE(morvend::Setup(context, images)) << k.what;
    // Teardown has to cope with a context that is only partly set up, and in one case with a host
    // that has no allocator. The allocator is put back only afterwards, before the next case needs
    // it.
    Teardown(context, images);
    CurrentHost().allocator = &allocator;
    image.ReportChannels(-1);
    EXPECT_EQ(allocator.LiveBlocks(), 0u) << k.what;
  }
  // Each of the eight buffer requests refused in turn.
  for (int64_t k = 1; k <= 8; ++k) {
    // A new allocator each round starts the numbering at 1 again, so k picks the same request
    // whatever earlier rounds did.
    host::CountingAllocator refusing;
    refusing.RefuseRequest(k);
    CurrentHost().allocator = &refusing;
    SmearContext context = ReadyContext(stroke);
    StageImages images;
    EXPECT_FALSE(morvend::Setup(context, images)) << "request " << k;
    Teardown(context, images);
    EXPECT_EQ(refusing.LeakReport(), "") << "request " << k;
  }
  // The last refusing allocator ended with its loop round, so the host must not keep its address.
  CurrentHost().allocator = &allocator;
}

TEST_F(ContextFixture, HugeImagesDoNotOverflowTheRoiArea) {
  // The size has to be reported before ReadyContext, which takes it over. The region then spans
  // the whole image, and its area is close to 2^62. Wrapped to 32 bits that product would be 1,
  // which looks like a valid area, so Setup must refuse it before asking for memory.
  image.ReportSize(std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::max());
  SmearContext context = ReadyContext(test::SmearHarness::Stroke(0, 0, 2000000000, 2000000000));
  StageImages images;
  EXPECT_FALSE(morvend::Setup(context, images));
  EXPECT_EQ(allocator.Requests(), 0);
  Teardown(context, images);
}

TEST(HostImages, AllocateAndFreeThroughTheHost) {
  host::CountingAllocator allocator;
  ByteImage bytes;
  ASSERT_TRUE(AllocateImage(&allocator, bytes, 7, 3));
  // Rows follow each other without padding: two rows of 7 bytes make 14. For the integer image
  // below the distance is counted in elements, so it is 5 and not 20.
  EXPECT_EQ(bytes.rows[2] - bytes.rows[0], 14);
  IntImage ints;
  ASSERT_TRUE(AllocateImage(&allocator, ints, 5, 2));
  EXPECT_EQ(ints.rows[1] - ints.rows[0], 5);
  // Pixels come to 7 * 3 = 21 bytes and 5 * 2 * 4 = 40 bytes; each image adds one pointer per row.
  EXPECT_EQ(allocator.LiveBytes(), 21u + 3 * sizeof(void*) + 40u + 2 * sizeof(void*));
  FreeImage(&allocator, bytes);
  FreeImage(&allocator, ints);
  FreeImage(&allocator, ints);  // freeing a null image is harmless
  EXPECT_EQ(allocator.LeakReport(), "");

  EXPECT_FALSE(AllocateImage(&allocator, bytes, 0, 3));
  EXPECT_FALSE(AllocateImage(&allocator, bytes, 3, -1));
  EXPECT_FALSE(AllocateImage(&allocator, ints, 1 << 20, 1 << 12));  // 16 GiB does not fit 32 bits
  EXPECT_EQ(allocator.Requests(), 4);  // the refused sizes never reached the host
  // Four requests have been made, so the fifth is granted and the sixth refused. The image must
  // give the fifth back and end up null, not half built.
  allocator.RefuseRequest(6);  // the block of the next image
  EXPECT_FALSE(AllocateImage(&allocator, bytes, 4, 4));
  EXPECT_FALSE(bytes.Exists());
  EXPECT_EQ(allocator.LeakReport(), "");
}

}  // namespace
}  // namespace morvend
