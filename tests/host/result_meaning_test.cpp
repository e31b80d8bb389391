// Every result code has one wording: the comment in morvend.h, ResultMeaning
// and the README's table say the same.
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
    const size_t name = line.find("kMorvend"), equals = line.find(" = "), comment = line.find("// ");
    // Accepts a line only if kMorvend is its first text and the equals sign and the comment follow
    // in that order. This drops comment lines and uses of the names elsewhere in the header.
    if (name == std::string::npos || equals == std::string::npos || comment == std::string::npos ||
        line.find_first_not_of(' ') != name || !(name < equals && equals < comment))
      continue;
    // stoi stops at the comma after the number, and the wording starts three characters past the
    // slashes.
    found[std::stoi(line.substr(equals + 3))] = line.substr(comment + 3);
  }
  return found;
}

// The table rows "| N | text |".
Wording ReadmeWordings(const std::string& file) {
  std::ifstream in(file);
  Wording found;
  for (std::string line; std::getline(in, line);) {
    // The frame of a row takes 8 characters: 6 up to the text and 2 after it. A minimum of 9
    // therefore leaves at least one character of wording and keeps the compare positions within
    // the line. Codes have to be a single digit.
    if (line.size() < 9 || line.compare(0, 2, "| ") != 0 || !std::isdigit(static_cast<unsigned char>(line[2])) ||
        line.compare(3, 3, " | ") != 0 || line.compare(line.size() - 2, 2, " |") != 0)
      continue;
    // For "| 0 | ok |", 10 characters long, this takes 2 characters from position 6, which is
    // "ok".
    found[line[2] - '0'] = line.substr(6, line.size() - 8);
  }
  return found;
}

TEST(ResultMeaning, OneWordingInHeaderHostAndReadme) {
  const std::string source = MORVEND_SOURCE_DIR;
  const Wording header = HeaderWordings(source + "/include/morvend.h");
  const Wording readme = ReadmeWordings(source + "/README.md");
  const int codes[] = {kMorvendOk, kMorvendAllocatorRefused, kMorvendDetectorFailed, kMorvendNoContour,
                       kMorvendEmptyWindow, kMorvendNoRoute, kMorvendFailure};
  // An unreadable header gives an empty map and fails here, as does an enumerator that is missing
  // from the list above.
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
