// Writes the image fuzzer's seeds (image_seeds/): small pictures in every
// format and pixel layout the tool reads, made with stb's writer.
#include <stb/stb_image_write.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

// Writes into the folder given as first argument, or the current one; the folder has to exist
// already. Four channel counts in three formats plus JPEG for two of them make 14 files.
int main(int argc, char** argv) {
  const std::string folder = argc > 1 ? argv[1] : ".";
  constexpr int kWidth = 24, kHeight = 16;
  bool ok = true;
  for (int channels = 1; channels <= 4; ++channels) {
    std::vector<unsigned char> pixels(size_t(kWidth) * kHeight * size_t(channels));
    // A disc around (12, 8) on a ramp that rises by 9 per column; at x = 23, c = 3 the sum 307 is
    // stored as 51.
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        for (int c = 0; c < channels; ++c)
          pixels[(size_t(y) * kWidth + size_t(x)) * size_t(channels) + size_t(c)] =
              (unsigned char)(std::hypot(x - 12, y - 8) < 6 ? 200 - 30 * c : 40 + 9 * x + 20 * c);
    const std::string base = folder + "/disc-" + std::to_string(channels) + "ch";
    const int stride = kWidth * channels;
    // After one failed write, ok skips the remaining writers, so the exit code reports that
    // failure.
    ok = ok && stbi_write_png((base + ".png").c_str(), kWidth, kHeight, channels, pixels.data(), stride);
    ok = ok && stbi_write_bmp((base + ".bmp").c_str(), kWidth, kHeight, channels, pixels.data());
    stbi_write_tga_with_rle = channels % 2;  // both TGA encodings
    ok = ok && stbi_write_tga((base + ".tga").c_str(), kWidth, kHeight, channels, pixels.data());
    if (channels != 2 && channels != 4)
      ok = ok && stbi_write_jpg((base + ".jpg").c_str(), kWidth, kHeight, channels, pixels.data(), 80);
  }
  std::printf(ok ? "wrote the seeds to %s\n" : "could not write the seeds to %s\n", folder.c_str());
  return ok ? 0 : 1;
}
