// Case mapping by the Unicode simple mappings, independent of the host's locales.
#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <gtest/gtest.h>

using namespace tk;

// Several pairs cross blocks: U+212A maps to ASCII k and U+2126 to Greek omega. Characters with no
// lower case mapping, such as a lower case letter, a digit or the lone surrogate 0xD801, must come
// back unchanged.
TEST(CaseTable, LowerCaseFollowsTheUnicodeMappings) {
    struct Case {
        char16_t from, lower;
    } cases[] = {
        {u'A', u'a'},           {u'\u00C9', u'\u00E9'}, {u'\u0178', u'\u00FF'},
        {u'\u03A3', u'\u03C3'}, {u'\u0130', u'i'},      {u'\u212A', u'k'},
        {u'\u2126', u'\u03C9'}, {u'\u042F', u'\u044F'}, {u'\u1E9E', u'\u00DF'},
        {u'a', u'a'},           {u'1', u'1'},           {char16_t(0xD801), char16_t(0xD801)},
    };
    for (const Case& c : cases) EXPECT_EQ(int(CharLowerW(c.from)), int(c.lower)) << std::hex << int(c.from);
    EXPECT_EQ(AnsiLowerCase(u"\u0391\u0392\u0393 ABC"), u"\u03B1\u03B2\u03B3 abc");
}
