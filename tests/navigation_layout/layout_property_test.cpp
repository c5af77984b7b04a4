// Random paragraphs and widths on the headless metrics keep the layout invariants (see
// CheckRandomLayouts).
#include "layout_fixture.h"

namespace vela::test {
namespace {

TEST(LayoutProperty, RandomParagraphsKeepTheLayoutInvariants) {
    CheckRandomLayouts(20261220, 300);
}

} // namespace
} // namespace vela::test
