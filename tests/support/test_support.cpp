/*
 * Sets up module and scratch folders for the tests and wires a loaded library to host services for
 * Alg_Smear calls. A harness is built on a module folder, and its Call then passes its own
 * services table along with the caller's path and result.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace morvend::test {
namespace {

// A build folder as the test program's own platform spells it. The Windows
// suite runs under Wine, where a Linux path is the same path on drive Z:;
// with the drive letter the modules see real Windows paths.
fs::path BuildPath(const char* path) {
#ifdef _WIN32
  // Only rooted paths get the drive: "/build/x" becomes "Z:/build/x", and others pass unchanged.
  if (path[0] == '/') return fs::path(std::string("Z:") + path);
#endif
  return fs::path(path);
}

}  // namespace

std::string BuiltModuleFolder() { return BuildPath(MORVEND_MODULE_DIR).string(); }

std::string FreshWorkFolder(const std::string& name) {
  const fs::path folder = BuildPath(MORVEND_TEST_WORK_DIR) / name;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
  return folder.string() + "/";
}

std::string PrivateModuleFolder(const std::string& name) {
  const fs::path folder = BuildPath(MORVEND_TEST_WORK_DIR) / (name + "-modules");
  // Remembers the folders made by this process, so that a repeated call returns early and does not
  // delete modules that may already be loaded.
  static std::vector<std::string> made;
  const std::string result = folder.string() + "/";
  for (const std::string& m : made)
    if (m == result) return result;
  std::error_code ignored;
  fs::remove_all(folder, ignored);
  fs::create_directories(folder);
  for (const char* module : {"Morvend.dll", "Zembor_MorvendEdge.dll", "Strevolin.dll"})
    fs::copy_file(BuildPath(MORVEND_MODULE_DIR) / module, folder / module,
                  fs::copy_options::overwrite_existing);
  made.push_back(result);
  return result;
}

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return {};
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

SmearHarness::SmearHarness(host::MemoryImage img, const std::string& folder)
    : image(std::move(img)), moduleFolder(folder) {
  // The table holds addresses of this object's own members, so a copied harness would still refer
  // to the original's image and allocator.
  services = HostServices{&image, &allocator, nullptr, &converter};
  // A failed load is recorded but does not stop the test; Call then finds no entry point and
  // returns -1.
  EXPECT_TRUE(library.Load(moduleFolder)) << "cannot load Morvend.dll from " << moduleFolder;
}

int32_t SmearHarness::Call(const SmearParams& params, PathVector& path, host::HostResult& result) {
  // The entry point takes a non-const pointer, so it gets a copy and the caller's params stay as
  // they were.
  SmearParams copy = params;
  if (library.AlgSmear() == nullptr) return -1;
  return library.AlgSmear()(&services, &copy, &path, &result.holder);
}

SmearParams SmearHarness::Stroke(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
  return SmearParams{{x0, y0}, {x1, y1}, 0, 0, 0, 0, 6, 10};
}

}  // namespace morvend::test
