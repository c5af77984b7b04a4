/*
 * Judges an image by comparing it, pixel by pixel, with a PNG kept in the source tree. Both sides
 * first lose their alpha, so they match when their colours and sizes do. One pass over the pixels
 * both counts the differences and paints the diff picture; a count of zero passes and clears
 * leftovers of an earlier failure, while a higher one writes the evidence next to the expected
 * file. In update mode that pass is skipped and the expected file is replaced.
 */
#include "golden_support.h"

#include "VelaMemo/toolkit/graphics/ImageCodecs.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace vela::test {

namespace {

// Binary mode keeps the PNG bytes from line-end translation. A file that cannot be opened gives an
// empty string, not an error, so the caller checks first that it exists.
std::string ReadFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void WriteFile(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Opaque pixels: only the colour is compared and stored.
tk::TImageData Opaque(const tk::TImageData& image) {
    tk::TImageData out = image;
    for (uint32_t& p : out.Pixels) p = tk::OpaquePixel(p);
    return out;
}

} // namespace

std::string GoldenDir(const std::string& area, const std::string& name) {
    const char* src = std::getenv("VELA_SOURCE_DIR");
    // With the variable unset, the path is relative to the working directory.
    const std::filesystem::path root = src ? src : ".";
    return (root / "tests" / "golden" / area / name).string();
}

::testing::AssertionResult MatchesGoldenImage(const tk::TImageData& image, const std::string& area,
                                              const std::string& name) {
    const std::filesystem::path dir = GoldenDir(area, name);
    const std::filesystem::path expectedPath = dir / "expected.png";
    const tk::TImageData actual = Opaque(image);
    const char* update = std::getenv("VELA_UPDATE_GOLDEN");
    // Only the exact value 1 rewrites; 0 or an empty value still compares.
    if (update && std::string(update) == "1") {
        WriteFile(expectedPath, tk::EncodePng(actual));
        std::filesystem::remove(dir / "actual.png");
        std::filesystem::remove(dir / "diff.png");
        return ::testing::AssertionSuccess();
    }
    if (!std::filesystem::exists(expectedPath)) {
        WriteFile(dir / "actual.png", tk::EncodePng(actual));
        return ::testing::AssertionFailure()
               << "no golden image " << expectedPath.string() << " (VELA_UPDATE_GOLDEN=1 writes it)";
    }
    const tk::TImageData expected = Opaque(tk::DecodePng(ReadFile(expectedPath)));
    int64_t differing = 0;
    // The canvas takes the larger of each dimension, so a size mismatch counts as differing
    // pixels: 100x50 against 120x40 gives 120x50, where at least 6000 - 4000 = 2000 pixels differ.
    tk::TImageData diff(std::max(expected.Width, actual.Width), std::max(expected.Height, actual.Height),
                        0xFFFF00FFu);
    for (int32_t y = 0; y < diff.Height; ++y)
        for (int32_t x = 0; x < diff.Width; ++x) {
            const bool inE = x < expected.Width && y < expected.Height;
            const bool inA = x < actual.Width && y < actual.Height;
            if (inE && inA && expected.At(x, y) == actual.At(x, y)) {
                // Faded towards white, so the red differences stand out.
                const uint32_t p = expected.At(x, y);
                // Each channel c becomes (c + 765) / 4: 0 turns into 191, 255 stays 255.
                uint32_t faded = 0xFF000000u;
                for (int shift = 0; shift < 24; shift += 8)
                    faded |= ((((p >> shift) & 0xFF) + 3 * 255) / 4) << shift;
                diff.At(x, y) = faded;
            } else {
                ++differing;
                diff.At(x, y) = tk::OpaquePixel(0x0000FF);
            }
        }
    if (differing == 0) {
        std::filesystem::remove(dir / "actual.png");
        std::filesystem::remove(dir / "diff.png");
        return ::testing::AssertionSuccess();
    }
    WriteFile(dir / "actual.png", tk::EncodePng(actual));
    WriteFile(dir / "diff.png", tk::EncodePng(diff));
    return ::testing::AssertionFailure()
           << differing << " pixels differ from " << expectedPath.string() << " (" << expected.Width << "x"
           << expected.Height << " expected, " << actual.Width << "x" << actual.Height
           << " drawn); see actual.png and diff.png beside it";
}

} // namespace vela::test
