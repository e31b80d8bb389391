// Whole calls of a pen whose folder or file name an ANSI-minded loader gets
// wrong: a folder named in Japanese and Cyrillic, and the module file spelt
// in another case. The module is loaded straight through the platform
// layer, by its wide path on Windows, as an editor that keeps its paths in
// UTF-16 loads it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/module_services.h"
#include "support/scenes.h"
#include "support/test_support.h"

namespace morvend {
namespace {

namespace fs = std::filesystem;

// A new folder `name` holding the three modules, Morvend.dll as `penFile`.
fs::path PenFolder(const std::string& scratch, const fs::path& name, const fs::path& penFile) {
  const fs::path folder = fs::path(test::FreshWorkFolder(scratch)).parent_path() / name;
  fs::create_directories(folder);
  const fs::path built = test::ThisTestModuleFolder();
  fs::copy_file(built / "Morvend.dll", folder / penFile);
  for (const char* companion : {"Zembor_MorvendEdge.dll", "Strevolin.dll"})
    fs::copy_file(built / companion, folder / companion);
  return folder;
}

struct DirectPen {
  explicit DirectPen(const fs::path& file) : module(platform::LoadModule(file.native())) {
    smear = reinterpret_cast<MorvendAlgSmearFn>(platform::FindExport(module, "Alg_Smear"));
  }
  ~DirectPen() { platform::UnloadModule(module); }
  DirectPen(const DirectPen&) = delete;
  DirectPen& operator=(const DirectPen&) = delete;

  // One stroke along the outline of the disc, continuing `chain`.
  int32_t Stroke(IntPoint from, IntPoint to, std::vector<Point2d>& chain) {
    if (smear == nullptr) return -1;
    HostServices services{&image, &allocator, nullptr, &converter};
    SmearParams params = test::SmearHarness::Stroke(from.x, from.y, to.x, to.y);
    PathVector path = host::NodesFromChain(chain);
    host::HostResult result;
    result.chain = chain;
    const int32_t code = smear(&services, &params, &path, &result.holder);
    if (code == kMorvendOk) {
      result.Commit();
      chain = result.chain;
    }
    return code;
  }

  platform::ModuleHandle module;
  MorvendAlgSmearFn smear = nullptr;
  host::MemoryImage image = test::DrawScene(320, 300, 1, test::Disc(160, 150, 90), {200, 0, 0}, {40, 0, 0});
  host::CountingAllocator allocator;
  host::ChannelConverter converter;
};

std::vector<uint8_t> FileBytes(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

TEST(PenFolder, AFolderNamedInJapaneseAndCyrillicWorks) {
  const fs::path folder = PenFolder(MORVEND_TEST_NAME "-unicode", fs::path(u8"ペン Перо/Кисть 筆"), "Morvend.dll");
  DirectPen pen(folder / "Morvend.dll");
  ASSERT_NE(pen.smear, nullptr);
  std::vector<Point2d> chain;
  ASSERT_EQ(pen.Stroke({110, 75}, {160, 60}, chain), kMorvendOk);
  // The record lies beside the module, and the next call continues from it.
  EXPECT_EQ(FileBytes(folder / "Recording Info.dat").size(), 16u);
  const size_t first = chain.size();
  ASSERT_EQ(pen.Stroke({160, 60}, {210, 75}, chain), kMorvendOk);
  EXPECT_GT(chain.size(), first);
  EXPECT_EQ(pen.allocator.LeakReport(), "");
}

TEST(PenFolder, TheModuleFileNameMatchesInAnyCaseOnlyOnWindows) {
#ifdef _WIN32
  constexpr int32_t kOtherCase = kMorvendOk;  // the file system's rule
#else
  constexpr int32_t kOtherCase = kMorvendFailure;  // POSIX names are exact
#endif
  const struct {
    const char* file;    // the module's file in the folder
    const char* loaded;  // the name the host loads it by
    int32_t code;
  } cases[] = {
      {"Morvend.dll", "Morvend.dll", kMorvendOk},
      {"morvend.dll", "morvend.dll", kOtherCase},
      {"MORVEND.DLL", "MORVEND.DLL", kOtherCase},
#ifdef _WIN32
      {"Morvend.dll", "morvend.DLL", kMorvendOk},
#endif
  };
  int index = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.loaded);
    const fs::path folder = PenFolder(MORVEND_TEST_NAME "-case", "pen " + std::to_string(index++), c.file);
    DirectPen pen(folder / c.loaded);
    ASSERT_NE(pen.smear, nullptr);
    std::vector<Point2d> chain;
    EXPECT_EQ(pen.Stroke({110, 75}, {210, 75}, chain), c.code);
    EXPECT_EQ(pen.allocator.LeakReport(), "");
  }
}

}  // namespace
}  // namespace morvend
