/*
 * Pairs each stroke file in a folder with the decoded photograph it names, and builds the call
 * parameters for replaying its strokes one by one.
 */
#include "photo_strokes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "image_io.h"
#include "real_scenes.h"

namespace morvend::bench {
namespace {

std::string PhotographOf(const std::filesystem::path& strokeFile) {
  std::ifstream in(strokeFile);
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string hash, key, value;
    // Whitespace must part the hash from the key: "# photograph: a.png" yields "a.png",
    // "#photograph: a.png" is passed over, and a name ends at its first space.
    if ((words >> hash >> key >> value) && hash == "#" && key == "photograph:") return value;
  }
  return {};
}

}  // namespace

std::vector<StrokedPhotograph> LoadStrokedPhotographs(const std::string& folder) {
  std::vector<std::filesystem::path> files;
  // With an error code, a folder that cannot be opened gives an empty list, not an exception.
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
    if (entry.path().extension() == ".strokes") files.push_back(entry.path());
  // Directory iteration has no specified order.
  std::sort(files.begin(), files.end());
  std::vector<StrokedPhotograph> out;
  for (const auto& file : files) {
    const std::string photograph = FindPhotograph(PhotographOf(file));
    tool::Picture picture;
    StrokedPhotograph item;
    std::string error;
    // Evaluation stops at the first failure, so the error text is still empty when no photograph
    // was found.
    if (photograph.empty() || !tool::LoadPicture(photograph, picture, error) ||
        !tool::ReadStrokeFile(file.string(), item.strokes, error)) {
      std::fprintf(stderr, "%s: photograph or strokes not found %s\n", file.c_str(), error.c_str());
      continue;
    }
    item.name = file.stem().string();
    item.image = host::MemoryImage(picture.width, picture.height, picture.channels, picture.pixels);
    out.push_back(std::move(item));
  }
  return out;
}

SmearParams PhotoStrokeParams(const std::vector<tool::Stroke>& strokes, size_t index, bool greyEdges) {
  const tool::Stroke& s = strokes[index];
  // Of three strokes, only index 2 sets the closing flag; index must be below the size.
  return SmearParams{s.start, s.end, uint8_t(greyEdges), 0, 0, uint8_t(index + 1 == strokes.size()), 6, 10};
}

}  // namespace morvend::bench
