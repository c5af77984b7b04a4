#include "HighlightDump.h"
#include "highlighters/CPPHilit.h"

#include <gtest/gtest.h>

using namespace vela;
using namespace vela::test;

TEST(CPPHighlighter, Smoke) {
    auto memo = MemoWith("int x = 0x1F; // c\n  #define A \"s\\\"q\" 3.5\n/* a\nb */ return \"x\" 12;");
    TCPPHighlighter hl(nullptr);
    memo->SetHighlighter(&hl);
    ParseAll(*memo);
    std::cout << DumpHighlight(*memo);
}
