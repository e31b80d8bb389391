// The morvend tool run as a process, on images the test makes.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "image_io.h"
#include "support/test_support.h"

namespace morvend {
namespace {

// What one run leaves behind. exitCode is -1 when the run did not end in a normal exit. errors is
// a copy of the stderr text, so it outlasts the next run, which rewrites the same file.
struct ToolRun {
  int exitCode;
  std::string errors;
};

// Reads the file as raw bytes. A file that cannot be opened gives an empty string, not a failure,
// so the caller's next check has to notice it.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the tool through the shell. The tool's path and the stderr file are quoted here, but
// `arguments` goes in as it stands, so callers quote their own paths. `folder` must end with a
// separator, because file names are appended to it directly.
ToolRun Tool(const std::string& folder, const std::string& arguments) {
  const std::string errors = folder + "stderr.txt";
  const std::string command = std::string("\"") + MORVEND_TOOL + "\" " + arguments + " 2>\"" + errors + "\"";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(errors)};
}

// A grey disc of radius 60 on a darker background.
std::string MakeDisc(const std::string& folder) {
  // The centre is (120, 100), so the outline passes through (60, 100), (120, 40), (180, 100) and
  // (120, 160), the points the tests' strokes run between. Distances are taken from pixel centres:
  // on row 100, x = 60 lies about 59.5 away and is disc, x = 59 lies about 60.5 away and is
  // background.
  tool::Picture p{240, 200, 1, std::vector<uint8_t>(240 * 200)};
  for (int y = 0; y < 200; ++y)
    for (int x = 0; x < 240; ++x)
      p.pixels[size_t(y * 240 + x)] = std::hypot(x + 0.5 - 120, y + 0.5 - 100) < 60 ? 180 : 60;
  const std::string path = folder + "disc.png";
  std::string error;
  // EXPECT, not ASSERT: ASSERT returns without a value, which a function returning a string cannot
  // do.
  EXPECT_TRUE(tool::WritePng(path, p, error)) << error;
  return path;
}

TEST(Tool, WritesSvgAndJsonThatAgree) {
  const std::string folder = test::FreshWorkFolder("tool-outputs");
  const std::string image = MakeDisc(folder);
  // Either form of a stroke: blanks or commas.
  std::ofstream(folder + "strokes.txt") << "# around the top\n60 100 120 40\n\n120,40,180,100  # second\n";
  const ToolRun run = Tool(folder, "\"" + image + "\" --strokes \"" + folder + "strokes.txt\" --library \"" +
                                   test::ThisTestModuleFolder() + "\" --svg \"" + folder + "out.svg\" --json \"" +
                                   folder + "out.json\" --png \"" + folder + "out.png\"");
  // With exceptions switched off, malformed or empty text comes back as a discarded value, and the
  // check below then shows the text itself.
  const nlohmann::json json = nlohmann::json::parse(Slurp(folder + "out.json"), nullptr, false);
  ASSERT_FALSE(json.is_discarded()) << Slurp(folder + "out.json");
  const nlohmann::json& calls = json["calls"];
  // Stops the test on a wrong count, since the lines below index both calls.
  ASSERT_EQ(calls.size(), 2u);
  // A stroke is stored as x0, y0, x1, y1, so index 2 is the end's x and index 3 its y.
  EXPECT_EQ(calls[0]["stroke"][2], 120);
  EXPECT_EQ(calls[1]["stroke"][3], 100);

  // The summary lines on stderr name the same codes as the JSON.
  // Both strokes follow the disc's outline, so the pen delivers each one.
  for (size_t i = 0; i < calls.size(); ++i) {
    // "stroke N/2 (x0,y0)->(x1,y1): CODE words, ..."
    const size_t line = run.errors.find("stroke " + std::to_string(i + 1) + "/2 (");
    ASSERT_NE(line, std::string::npos) << run.errors;
    const size_t code = run.errors.find(": ", line);
    ASSERT_NE(code, std::string::npos) << run.errors;
    // Adding 2 skips the colon and the blank; atoi then stops at the first character after the
    // number.
    EXPECT_EQ(std::atoi(run.errors.c_str() + code + 2), calls[i]["code"].get<int>()) << run.errors;
    EXPECT_EQ(calls[i]["code"].get<int>(), kMorvendOk) << calls[i]["meaning"];
    EXPECT_FALSE(calls[i]["meaning"].get<std::string>().empty());
  }
  EXPECT_EQ(run.exitCode, 0) << run.errors;

  // The SVG is balanced markup whose anchors are the JSON path's anchors.
  const std::string svg = Slurp(folder + "out.svg");
  // A search backwards from position 0 can match only at the very start.
  EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
  int depth = 0;
  // Starting at 1 passes over the XML declaration, which has no closing tag and would leave the
  // depth at 1.
  for (size_t open = svg.find('<', 1); open != std::string::npos; open = svg.find('<', open + 1)) {
    const size_t close = svg.find('>', open);
    ASSERT_NE(close, std::string::npos);
    if (svg[open + 1] == '/') --depth;         // </g>
    else if (svg[close - 1] != '/') ++depth;  // <g ...>, not <rect .../>
    // A closing tag ahead of its opening one would otherwise cancel out and still end at 0.
    ASSERT_GE(depth, 0);
  }
  EXPECT_EQ(depth, 0);
  const nlohmann::json& path = json["path"];
  // The second stroke starts at (120, 40), where the first one ends, so it continues the same
  // subpath.
  ASSERT_EQ(json["subpaths"].size(), 1u);
  EXPECT_EQ(json["subpaths"][0]["path"], path);
  // A chain has 3k + 1 points with an anchor at every third: 7 points give (7 - 1) / 3 + 1 = 3
  // anchors. An empty path is taken apart because its unsigned size minus 1 would wrap round.
  const size_t anchors = path.empty() ? 0 : (path.size() - 1) / 3 + 1;
  size_t rects = 0;
  for (size_t at = svg.find("<rect"); at != std::string::npos; at = svg.find("<rect", at + 1)) ++rects;
  EXPECT_EQ(rects, anchors);
  if (!path.empty()) {
    char first[64];
    // The coordinates are rounded to three decimals because the search below compares text, not
    // numbers.
    std::snprintf(first, sizeof first, "M %.3f %.3f", path[0][0].get<double>(), path[0][1].get<double>());
    EXPECT_NE(svg.find(first), std::string::npos);
  }
  tool::Picture overlay;
  std::string error;
  ASSERT_TRUE(tool::LoadPicture(folder + "out.png", overlay, error)) << error;
  EXPECT_EQ(overlay.width, 240);
  // The path is drawn bright on a dark outline, to show on any colour: on
  // the path's first anchor a white square, beside the disc's edge both.
  std::map<std::array<uint8_t, 3>, int> colours;
  // Three bytes a pixel: the overlay is read as RGB although the disc itself is grey.
  for (size_t i = 0; i < overlay.pixels.size(); i += 3)
    ++colours[{overlay.pixels[i], overlay.pixels[i + 1], overlay.pixels[i + 2]}];
  // Indexing a colour that does not occur adds it with a count of 0, so the check fails in the
  // normal way. The extra parentheses keep the macro from splitting its argument at the commas.
  EXPECT_GT((colours[{46, 230, 255}]), 100);
  EXPECT_GT((colours[{16, 16, 16}]), 100);
}

// A stroke far from the path's end starts a new subpath, and says so;
// asked to, the tool joins it instead.
TEST(Tool, AStrokeFarFromThePathsEndStartsANewSubpath) {
  const std::string folder = test::FreshWorkFolder("tool-far");
  const std::string image = MakeDisc(folder);
  const std::string common = "\"" + image + "\" --stroke 60,100,120,40 --stroke 180,100,120,160 --library \"" +
                             test::ThisTestModuleFolder() + "\" --json \"" + folder + "out.json\"";
  // The first run leaves --far-start out and so covers the default too. Both runs write the same
  // out.json, which is read before the next run replaces it.
  for (const auto& [option, subpaths] : {std::pair{"", 2u}, std::pair{" --far-start join", 1u}}) {
    const ToolRun run = Tool(folder, common + option);
    EXPECT_EQ(run.exitCode, 0) << run.errors;
    // How far exactly depends on where the first stroke's path ends.
    const size_t said = run.errors.find("stroke 2 starts ");
    ASSERT_NE(said, std::string::npos) << run.errors;
    // 16 is the length of the text searched for. The first path ends near (120, 40) and the second
    // stroke starts at (180, 100), so the larger offset is about 60; the bounds leave 5 px either
    // way.
    const int distance = std::atoi(run.errors.c_str() + said + 16);
    EXPECT_TRUE(distance >= 55 && distance <= 65) << run.errors;
    EXPECT_NE(run.errors.find(" px from the path's end, farther than the 8 px", said), std::string::npos) << run.errors;
    const nlohmann::json json = nlohmann::json::parse(Slurp(folder + "out.json"), nullptr, false);
    EXPECT_EQ(json["subpaths"].size(), subpaths) << option;
  }
}

// Every output is checked before the first call; the ones that can be
// written are written even when another cannot.
TEST(Tool, AnOutputThatCannotBeWrittenIsReportedBeforeTheCalls) {
  const std::string folder = test::FreshWorkFolder("tool-outputs-checked");
  const std::string image = MakeDisc(folder);
  const ToolRun run = Tool(folder, "\"" + image + "\" --stroke 60,100,120,40 --library \"" +
                                       test::ThisTestModuleFolder() + "\" --json \"" + folder +
                                       "none/out.json\" --png \"" + folder + "ok.png\"");
  EXPECT_EQ(run.exitCode, 1);
  // The folder "none" is never made, so only the JSON output is refused while the PNG beside it
  // can be written.
  const size_t refused = run.errors.find("cannot write " + folder + "none/out.json: the folder");
  ASSERT_NE(refused, std::string::npos) << run.errors;
  EXPECT_LT(refused, run.errors.find("stroke 1/1")) << run.errors;
  EXPECT_TRUE(std::filesystem::is_regular_file(folder + "ok.png"));
}

// Each case gives the tool one thing to refuse and looks for a telling part of the message on
// stderr, together with a non-zero exit code.
TEST(Tool, ReportsBadInputClearly) {
  const std::string folder = test::FreshWorkFolder("tool-errors");
  const std::string image = MakeDisc(folder);
  const std::string library = " --library \"" + test::ThisTestModuleFolder() + "\"";
  std::ofstream(folder + "bad.txt") << "10 10 50 10\n# fine\n10 10 fifty 10\n";
  // The disc cut to 40 bytes: a sound header, no pixels.
  const std::string whole = Slurp(image);
  // The PNG signature and the IHDR chunk take 8 + 25 = 33 bytes, so the cut falls inside the head
  // of the next chunk.
  std::ofstream(folder + "cut.png", std::ios::binary) << whole.substr(0, 40);
  // A module folder without the path library.
  const std::string partial = folder + "partial/";
  std::filesystem::create_directories(partial);
  // Strevolin.dll is left out on purpose: it is the name the "missing companion" cases expect to
  // read.
  for (const char* module : {"Morvend.dll", "Zembor_MorvendEdge.dll"})
    std::filesystem::copy_file(test::ThisTestModuleFolder() + "/" + module, partial + module);
  // Carries no --library, so that each case can add its own.
  const std::string disc = "\"" + image + "\" --stroke 10,10,40,10";
  struct Case {
    const char* what;
    std::string arguments;
    std::string message;
  } cases[] = {
      {"bad stroke line", "\"" + image + "\" --strokes \"" + folder + "bad.txt\"" + library, "bad.txt:3:"},
      {"missing image", "\"" + folder + "none.png\" --stroke 1,1,5,5" + library, "cannot read image"},
      {"not an image", "\"" + folder + "bad.txt\" --stroke 1,1,5,5" + library, "cannot read image"},
      {"outside the image", "\"" + image + "\" --stroke 10,10,400,10" + library, "outside"},
      {"malformed --stroke", "\"" + image + "\" --stroke 10,10,40" + library, "X0,Y0,X1,Y1"},
      {"missing library", disc + " --library \"" + folder + "\"", "has no Morvend.dll"},
      {"missing companion", disc + " --library \"" + partial + "\"", "has no Strevolin.dll"},
      {"svg into a missing folder", disc + library + " --svg \"" + folder + "none/out.svg\"",
       "cannot write " + folder + "none/out.svg: the folder " + folder + "none does not exist"},
      {"truncated image", "\"" + folder + "cut.png\" --stroke 1,1,5,5" + library, "cut.png: the file is truncated"},
      // Huffman counts past 256 made the previous decoder write past its table.
      {"JPEG with a Huffman table too long",
       "\"" MORVEND_SOURCE_DIR "/fuzz/image_regressions/jpeg-huffman-counts-past-256\" --stroke 1,1,5,5" + library,
       "the file is truncated or damaged"},
      {"negative corner scale", disc + library + " --corner-scale -5", "--corner-scale must lie from 1 to 1000 points, got -5"},
      {"zero fit tolerance", disc + library + " --fit-tolerance-x2 0", "--fit-tolerance-x2 must lie from 1 to 1000"},
      {"huge fit tolerance", disc + library + " --fit-tolerance-x2 5000", "got 5000"},
      {"unknown option", disc + " --wobble", "not expected: --wobble (morvend --help lists the options)"},
      {"missing stroke file", "\"" + image + "\" --strokes \"" + folder + "none.txt\"" + library,
       "cannot read stroke file " + folder + "none.txt: No such file or directory"},
      {"serve: port out of range", "serve --port 70000", "--port: Value 70000 not in range 0 to 65535"},
      {"serve: missing image", "serve \"" + folder + "none.png\"" + library, "cannot read image"},
      {"serve: missing companion", "serve --port 0 --library \"" + partial + "\"", "has no Strevolin.dll"},
  };
  for (const Case& k : cases) {
    // The checks below are EXPECTs, so one failing case does not keep the rest from running;
    // `what` tells them apart.
    const ToolRun run = Tool(folder, k.arguments);
    EXPECT_NE(run.exitCode, 0) << k.what;
    EXPECT_NE(run.errors.find(k.message), std::string::npos) << k.what << ": " << run.errors;
    EXPECT_EQ(run.errors.find("Options:"), std::string::npos) << k.what << ": the message alone, no usage";
  }
}

}  // namespace
}  // namespace morvend
