// The reference host's loader: Morvend.dll found by a UTF-8 path, and every
// way a load can fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "support/test_support.h"

namespace morvend {
namespace {

namespace fs = std::filesystem;

// The library takes its folder as UTF-8 in plain chars, while u8string gives char8_t, so the bytes
// are copied over one by one. path.string() would not do: on Windows it converts to the narrow
// code page, which may lack the characters used below.
std::string Utf8(const fs::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TEST(ModuleLoader, LoadsFromAFolderWithANameOutsideAscii) {
  const fs::path folder = fs::path(test::FreshWorkFolder("loader-utf8")) / u8"Pinsel \u00e9\u00e8 \u4e2d\u6587";
  fs::create_directories(folder);
  // copy_file throws when a source is missing, so an incomplete build stops the test here and does
  // not look like a loader failure.
  for (const char* name : {"Morvend.dll", "Zembor_MorvendEdge.dll", "Strevolin.dll"})
    fs::copy_file(fs::path(test::BuiltModuleFolder()) / name, folder / name);
  host::SmearLibrary library;
  ASSERT_TRUE(library.Load(Utf8(folder))) << Utf8(folder);
  EXPECT_NE(library.AlgSmear(), nullptr);
  library.Unload();
  EXPECT_EQ(library.AlgSmear(), nullptr);
}

TEST(ModuleLoader, ReportsEveryFailedLoad) {
  const std::string folder = test::FreshWorkFolder("loader-failures");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before Load opens it.
  std::ofstream(folder + "Text.dll") << "not a module";
  struct Case {
    const char* what;
    std::string folder, file;
  } const cases[] = {
      {"missing file", folder, "Morvend.dll"},
      {"not a module", folder, "Text.dll"},
      {"a module without Alg_Smear", test::BuiltModuleFolder(), "Strevolin.dll"},
      {"a path that is not UTF-8", folder, "Morvend\xff.dll"},
  };
  // A new library object for each case keeps a pointer from an earlier load from influencing the
  // check.
  for (const Case& k : cases) {
    host::SmearLibrary library;
    EXPECT_FALSE(library.Load(k.folder, k.file)) << k.what;
    EXPECT_EQ(library.AlgSmear(), nullptr) << k.what;
  }
}

}  // namespace
}  // namespace morvend
