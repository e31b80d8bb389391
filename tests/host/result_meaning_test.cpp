// Every result code has one technical meaning, the comment in morvend.h,
// and one wording for users, ResultMeaning; the README's table gives both.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <string>

#include "reference_host.h"

namespace morvend {
namespace {

using Wording = std::map<int, std::string>;

// The enumerators' comments: "  kMorvendName = N,  // text".
Wording HeaderWordings(const std::string& file) {
  std::ifstream in(file);
  Wording found;
  for (std::string line; std::getline(in, line);) {
    // The name must be the first thing after the indent, followed by the equals sign and then the
    // comment, so prose that merely mentions a code is passed over.
    const size_t name = line.find("kMorvend"), equals = line.find(" = "), comment = line.find("// ");
    if (name == std::string::npos || equals == std::string::npos || comment == std::string::npos ||
        line.find_first_not_of(' ') != name || !(name < equals && equals < comment))
      continue;
    // std::stoi stops at the comma, so "4,  // text" gives 4. A number that appears twice keeps
    // the later text.
    found[std::stoi(line.substr(equals + 3))] = line.substr(comment + 3);
  }
  return found;
}

// The table rows "| N | words | meaning |".
void ReadmeWordings(const std::string& file, Wording& words, Wording& meanings) {
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);) {
    // The length is tested first because the checks after it index into the line. Only one-digit
    // codes match, since " | " must follow the first digit directly.
    if (line.size() < 9 || line.compare(0, 2, "| ") != 0 || !std::isdigit(static_cast<unsigned char>(line[2])) ||
        line.compare(3, 3, " | ") != 0 || line.compare(line.size() - 2, 2, " |") != 0)
      continue;
    // Drops the six characters "| N | " and the closing " |": "| 4 | No edge | none |" has 22
    // characters and leaves the 14 of "No edge | none".
    const std::string cells = line.substr(6, line.size() - 8);
    const size_t bar = cells.find(" | ");
    ASSERT_NE(bar, std::string::npos) << line;
    words[line[2] - '0'] = cells.substr(0, bar);
    meanings[line[2] - '0'] = cells.substr(bar + 3);
  }
}

TEST(ResultMeaning, OneMeaningInHeaderAndReadmeAndOneWordingInHostAndReadme) {
  const std::string source = MORVEND_SOURCE_DIR;
  const Wording header = HeaderWordings(source + "/include/morvend.h");
  Wording words, meanings;
  ReadmeWordings(source + "/README.md", words, meanings);
  const int codes[] = {kMorvendOk, kMorvendAllocatorRefused, kMorvendDetectorFailed, kMorvendNoContour,
                       kMorvendEmptyWindow, kMorvendNoRoute, kMorvendFailure};
  // A header that cannot be opened gives an empty map and stops here, as does a code added to the
  // header but not to this list.
  ASSERT_EQ(header.size(), std::size(codes));
  EXPECT_EQ(meanings, header);
  ASSERT_EQ(words.size(), std::size(codes));
  for (int code : codes) {
    ASSERT_TRUE(words.count(code)) << code;
    EXPECT_EQ(host::ResultMeaning(code), words.at(code)) << code;
  }
  EXPECT_STREQ(host::ResultMeaning(1), "unknown result code");
}

}  // namespace
}  // namespace morvend
