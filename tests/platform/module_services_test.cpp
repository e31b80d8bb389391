// The platform's module services on real modules: loading, export lookup,
// a module's own file name (in folders named with spaces, in Japanese and
// Russian, or longer than the old 260-character limit), file names compared
// as the file system compares them, files opened by wide path, unloading
// after parallel work, and a whole call of Alg_Smear from a folder whose
// name holds spaces.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/module_services.h"
#include "support/test_support.h"

namespace morvend {
namespace {

namespace fs = std::filesystem;

// Scoped load, so that every way out of a test unloads.
struct LoadedModule {
  explicit LoadedModule(const fs::path& path) : handle(platform::LoadModule(path.native())) {}
  ~LoadedModule() { platform::UnloadModule(handle); }
  LoadedModule(const LoadedModule&) = delete;
  LoadedModule& operator=(const LoadedModule&) = delete;
  template <typename Fn>
  Fn Export(const char* name) const {
    return reinterpret_cast<Fn>(platform::FindExport(handle, name));
  }
  platform::ModuleHandle handle;
};

// `folder` in the platform's own spelling: backslashes on Windows.
std::string Native(const std::string& folder) { return fs::path(folder).make_preferred().string(); }

// A fresh folder holding a copy of the probe module, `under` the test's
// scratch folder (nested folders allowed).
fs::path ProbeFolder(const std::string& name, const fs::path& under = {}) {
  const fs::path base = fs::path(test::FreshWorkFolder(MORVEND_TEST_NAME " " + name)).parent_path();
  const fs::path folder = under.empty() ? base : base / under;
  // On Windows remove_all cannot walk a tree deeper than 260 characters, so
  // an earlier run's nested folders may still be there: innermost first.
  std::error_code ignored;
  for (fs::path level = folder; level != base && level.has_relative_path(); level = level.parent_path()) {
    fs::remove(level / "ProbeModule.dll", ignored);
    fs::remove(level, ignored);
  }
  fs::create_directories(folder);
  fs::copy_file(fs::path(MORVEND_FIXTURE_DIR) / "ProbeModule.dll", folder / "ProbeModule.dll");
  return folder;
}

fs::path ReportedFileName(const LoadedModule& probe) {
  using Fn = int32_t (*)(platform::PathChar*, int32_t);
  std::vector<platform::PathChar> name(40000);
  const Fn own = probe.Export<Fn>("ProbeOwnFileName");
  if (own == nullptr || own(name.data(), int32_t(name.size())) < 0) return {};
  return fs::path(platform::NativePath(name.data()));
}

bool SameFile(const fs::path& a, const fs::path& b) {
  std::error_code error;
  return fs::equivalent(a, b, error) && !error;
}

// A folder name of the kind a user name gives: Japanese and Cyrillic, with
// a space, none of it in an ANSI code page.
const fs::path kUnicodeFolder = fs::path(u8"ペン Перо");

TEST(ModuleServices, FindsEachModulesOwnExportsUndecoratedAndNothingElse) {
  struct Case {
    const char* module;
    const char* name;
    bool found;
  } cases[] = {
      {"Morvend.dll", "Alg_Smear", true},
      {"Morvend.dll", "_Alg_Smear", false},     // no cdecl decoration
      {"Morvend.dll", "Alg_Smear@16", false},   // no stdcall decoration
      {"Morvend.dll", "RunPipeline", false},    // internals stay hidden
      {"Morvend.dll", "Strevolin", false},
      {"Zembor_MorvendEdge.dll", "Ix_ImageEdgesDetect", true},
      {"Zembor_MorvendEdge.dll", "ix_imageedgesdetect", false},  // names are case-sensitive
      {"Strevolin.dll", "Strevolin", true},
      {"Strevolin.dll", "SplitBezier", true},
      {"Strevolin.dll", "BezierFixed", true},
      {"Strevolin.dll", "BezierSmoothLink2", true},
      {"Strevolin.dll", "Alg_Smear", false},
  };
  const std::string folder = test::ThisTestModuleFolder();
  for (const Case& k : cases) {
    const LoadedModule module(folder + k.module);
    ASSERT_NE(module.handle, nullptr) << k.module;
    EXPECT_EQ(platform::FindExport(module.handle, k.name) != nullptr, k.found)
        << k.module << " " << k.name;
  }
}

TEST(ModuleServices, RefusesWhatIsNoModule) {
  const std::string folder = test::FreshWorkFolder(MORVEND_TEST_NAME "-not-modules");
  {
    std::FILE* text = std::fopen((folder + "Text.dll").c_str(), "wb");
    ASSERT_NE(text, nullptr);
    std::fputs("not a module", text);
    std::fclose(text);
  }
  EXPECT_EQ(platform::LoadModule(fs::path(folder + "Missing.dll").native()), nullptr);
  EXPECT_EQ(platform::LoadModule(fs::path(folder + "Text.dll").native()), nullptr);
  EXPECT_EQ(platform::FindExport(nullptr, "Alg_Smear"), nullptr);
  platform::UnloadModule(nullptr);  // ignored
}

TEST(ModuleServices, AModuleKnowsItsOwnFileNameWhereverItLies) {
  // Ten nested folders of 30 characters: past 260 characters in all.
  fs::path deep;
  for (int i = 0; i < 10; ++i) deep /= std::string(27, char('a' + i)) + "_" + std::to_string(i) + "x";
  const struct {
    const char* what;
    fs::path folder;
    size_t longerThan;  // characters of the module's path
  } cases[] = {
      {"spaces", ProbeFolder("folder with spaces"), 0},
      {"Japanese and Cyrillic", ProbeFolder("unicode", kUnicodeFolder), 0},
      {"a long path", ProbeFolder("long", deep), 300},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path file = c.folder / "ProbeModule.dll";
    ASSERT_GT(file.native().size(), c.longerThan);
    for (const fs::path& path : {file, fs::path(file).make_preferred()}) {
      const LoadedModule probe(path);
      ASSERT_NE(probe.handle, nullptr) << path;
      const fs::path reported = ReportedFileName(probe);
      EXPECT_TRUE(SameFile(reported, path)) << "reported " << reported << " for " << path;
      EXPECT_EQ(reported.filename(), "ProbeModule.dll") << reported;
      EXPECT_EQ(reported.parent_path().filename(), c.folder.filename()) << reported;
    }
  }
}

TEST(ModuleServices, ComparesFileNamesAsTheFileSystemDoes) {
#ifdef _WIN32
  constexpr bool kAnyCase = true;
#else
  constexpr bool kAnyCase = false;
#endif
  const struct {
    const char* a;
    const char* b;
    bool sameInAnyCase;
    bool sameExactly;
  } cases[] = {
      {"Morvend.dll", "Morvend.dll", true, true},
      {"Morvend.dll", "morvend.dll", true, false},
      {"Morvend.dll", "MORVEND.DLL", true, false},
      {"Morvend.dll", "Morvend.dl", false, false},
      {"Morvend.dll", "Morvend_dll", false, false},
      {"", "", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::SameFileName(platform::NativeName(c.a), platform::NativeName(c.b)),
              kAnyCase ? c.sameInAnyCase : c.sameExactly)
        << c.a << " / " << c.b;
  }
}

TEST(ModuleServices, OpensFilesInAFolderNamedOutsideTheAnsiCodePage) {
  const fs::path folder = fs::path(test::FreshWorkFolder(MORVEND_TEST_NAME "-open")) / kUnicodeFolder;
  fs::create_directories(folder);
  const fs::path file = folder / "Recording Info.dat";
  {
    std::FILE* out = platform::OpenFile(file.native(), "wb");
    ASSERT_NE(out, nullptr);
    EXPECT_GE(std::fputs("16 bytes exactly", out), 0);
    std::fclose(out);
  }
  EXPECT_EQ(fs::file_size(file), 16u);
  std::FILE* in = platform::OpenFile(file.native(), "rb");
  ASSERT_NE(in, nullptr);
  char text[17] = {};
  EXPECT_EQ(std::fread(text, 1, 16, in), 16u);
  std::fclose(in);
  EXPECT_STREQ(text, "16 bytes exactly");
  EXPECT_EQ(platform::OpenFile((folder / "missing.dat").native(), "rb"), nullptr);
}

TEST(ModuleServices, TwoCopiesOfOneModuleEachKnowTheirOwnFile) {
  const fs::path first = ProbeFolder("copy one") / "ProbeModule.dll";
  const fs::path second = ProbeFolder("copy two") / "ProbeModule.dll";
  const LoadedModule a(first), b(second);
  ASSERT_NE(a.handle, nullptr);
  ASSERT_NE(b.handle, nullptr);
  ASSERT_NE(a.handle, b.handle);
  EXPECT_TRUE(SameFile(ReportedFileName(a), first)) << ReportedFileName(a);
  EXPECT_TRUE(SameFile(ReportedFileName(b), second)) << ReportedFileName(b);
}

// The module's OpenMP threads outlive the parallel loop; unloading the
// module must not pull the code from under them.
TEST(ModuleServices, AModuleThatRanParallelLoopsUnloadsAndLoadsAgain) {
  const fs::path path = ProbeFolder("parallel") / "ProbeModule.dll";
  constexpr int32_t n = 100000;
  for (int round = 0; round < 20; ++round) {
    const LoadedModule probe(path);
    ASSERT_NE(probe.handle, nullptr) << round;
    const auto sum = probe.Export<int64_t (*)(int32_t)>("ProbeParallelSum");
    const auto team = probe.Export<int32_t (*)()>("ProbeTeamSize");
    ASSERT_NE(sum, nullptr);
    ASSERT_NE(team, nullptr);
    EXPECT_EQ(sum(n), int64_t(n) * (n - 1) / 2) << round;
    EXPECT_GE(team(), 1) << round;
  }
}

TEST(ModuleServices, ExceptionsAreCaughtInsideALoadedModule) {
  const LoadedModule probe(ProbeFolder("exceptions") / "ProbeModule.dll");
  ASSERT_NE(probe.handle, nullptr);
  const auto catches = probe.Export<int32_t (*)(int32_t)>("ProbeCatchesItsOwnExceptions");
  ASSERT_NE(catches, nullptr);
  EXPECT_EQ(catches(7), 1);
}

// The three modules in a folder whose name holds spaces, loaded through the
// platform's own spelling of the path: setup finds both companions and
// their five exports there, so the call gets as far as the contour, which a
// blank image does not have.
TEST(SmearFromAFolderWithSpaces, FindsItsCompanionsBesideIt) {
  const std::string folder = Native(test::FreshWorkFolder(MORVEND_TEST_NAME " pen folder with spaces"));
  const std::string built = test::ThisTestModuleFolder();
  for (const char* module : {"Morvend.dll", "Zembor_MorvendEdge.dll", "Strevolin.dll"})
    fs::copy_file(built + module, folder + module);

  test::SmearHarness harness(host::MemoryImage(300, 200, 1), folder);
  host::HostResult result;
  PathVector path;
  const int32_t code = harness.Call(test::SmearHarness::Stroke(100, 100, 140, 100), path, result);
  EXPECT_EQ(code, kMorvendNoContour);
  EXPECT_EQ(harness.allocator.LeakReport(), "");

  // Without the path library beside it, setup stops before any buffer.
  harness.library.Unload();
  fs::remove(folder + "Strevolin.dll");
  test::SmearHarness without(host::MemoryImage(300, 200, 1), folder);
  EXPECT_EQ(without.Call(test::SmearHarness::Stroke(100, 100, 140, 100), path, result), kMorvendFailure);
  EXPECT_EQ(without.allocator.Requests(), 0);
}

}  // namespace
}  // namespace morvend
