// Every result code has one wording: the comment in morvend.h, ResultMeaning
// and the README's table say the same.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <string>

#include "reference_host.h"

namespace morvend {
namespace {

// Code -> text of every line of `file` that `pattern` matches (groups 1, 2).
std::map<int, std::string> Wordings(const std::string& file, const std::regex& pattern) {
  std::ifstream in(file);
  std::map<int, std::string> found;
  std::smatch m;
  for (std::string line; std::getline(in, line);)
    if (std::regex_match(line, m, pattern)) found[std::stoi(m[1])] = m[2];
  return found;
}

TEST(ResultMeaning, OneWordingInHeaderHostAndReadme) {
  const std::string source = MORVEND_SOURCE_DIR;
  const auto header = Wordings(source + "/include/morvend.h",
                               std::regex(R"(\s*kMorvend\w+ = (\d+), *// (.*))"));
  const auto readme = Wordings(source + "/README.md", std::regex(R"(\| (\d) \| (.*) \|)"));
  const int codes[] = {kMorvendOk, kMorvendAllocatorRefused, kMorvendDetectorFailed, kMorvendNoContour,
                       kMorvendEmptyWindow, kMorvendNoRoute, kMorvendFailure};
  ASSERT_EQ(header.size(), std::size(codes));
  EXPECT_EQ(readme, header);
  for (int code : codes) {
    ASSERT_TRUE(header.count(code)) << code;
    EXPECT_EQ(host::ResultMeaning(code), header.at(code)) << code;
  }
  EXPECT_STREQ(host::ResultMeaning(1), "unknown result code");
}

}  // namespace
}  // namespace morvend
