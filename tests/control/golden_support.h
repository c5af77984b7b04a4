// Golden images: a pixel buffer compared with tests/golden/<area>/<case>/expected.png. With
// VELA_UPDATE_GOLDEN=1 the comparison rewrites the expected file instead; a failing comparison writes
// actual.png and diff.png (differing pixels red over a faded copy of the expected image) beside it.
#pragma once

#include "VelaMemo/toolkit/graphics/GraphicsTypes.h"

#include <gtest/gtest.h>

#include <string>

namespace vela::test {

// The folder of a golden case in the source tree (VELA_SOURCE_DIR, set by ctest).
std::string GoldenDir(const std::string& area, const std::string& name);

::testing::AssertionResult MatchesGoldenImage(const tk::TImageData& image, const std::string& area,
                                              const std::string& name);

} // namespace vela::test
