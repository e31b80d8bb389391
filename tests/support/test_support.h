// Shared test helpers: a private module folder per test executable and a
// harness that drives Alg_Smear through the reference host.
#ifndef MORVEND_TESTS_TEST_SUPPORT_H
#define MORVEND_TESTS_TEST_SUPPORT_H

#include <memory>
#include <string>
#include <vector>

#include "morvend.h"
#include "reference_host.h"

namespace morvend::test {

// The folder the build writes the three modules to.
std::string BuiltModuleFolder();
// A scratch folder for `name`, created empty.
std::string FreshWorkFolder(const std::string& name);
// A copy of the three modules in a folder of its own (made once per name).
std::string PrivateModuleFolder(const std::string& name);

#ifdef MORVEND_TEST_NAME
inline std::string ThisTestModuleFolder() { return PrivateModuleFolder(MORVEND_TEST_NAME); }
#endif

// Reads a whole file; empty when missing.
std::vector<uint8_t> ReadFileBytes(const std::string& path);

// Host-side state for Alg_Smear calls on one image.
struct SmearHarness {
  explicit SmearHarness(host::MemoryImage image, const std::string& moduleFolder);

  // Calls Alg_Smear with `params` on `path`, writing into `result`.
  int32_t Call(const SmearParams& params, PathVector& path, host::HostResult& result);
  // A stroke with the editor's defaults (cornerScale 6, fitToleranceX2 10).
  static SmearParams Stroke(int32_t x0, int32_t y0, int32_t x1, int32_t y1);

  host::MemoryImage image;
  host::CountingAllocator allocator;
  host::ChannelConverter converter;
  host::SmearLibrary library;
  HostServices services{};
  std::string moduleFolder;
};

}  // namespace morvend::test

#endif
