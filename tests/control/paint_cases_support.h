// The painting fixtures: one small control setup per painting rule, shared by the headless golden
// images and the Qt backend's offscreen run.
#pragma once

#include "VelaMemo/control/VelaMemo.h"

#include <functional>
#include <vector>

namespace vela::test {

struct TPaintCase {
    const char* name;
    int width, height; // of the borderless control without scroll bars
    std::function<void(TVelaMemo&)> setup;
};

const std::vector<TPaintCase>& PaintCases();

} // namespace vela::test
