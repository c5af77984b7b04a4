// The upper-case routines behind keys compared without case: ASCII only, or every character by its
// simple Unicode mapping, the same on every host whatever locales it has installed.
#include "VelaMemo/highlighting/UpperCase.h"

#include <gtest/gtest.h>

using namespace vela;

TEST(UpperCase, AnsiMapsEachUnitByItsSimpleCapitalAsciiOnlyLatinLetters) {
    struct Case {
        const char16_t* text;
        const char16_t* ansi;
        const char16_t* ascii;
    } cases[] = {
        {u"az09_", u"AZ09_", u"AZ09_"},
        {u"\u00E9\u00FF\u00B5", u"\u00C9\u0178\u039C", u"\u00E9\u00FF\u00B5"}, // é ÿ µ
        {u"\u00DF", u"\u00DF", u"\u00DF"},                                     // ß: no one-character capital
        {u"\u03B1\u03C2\u03C3\u0390", u"\u0391\u03A3\u03A3\u0390", u"\u03B1\u03C2\u03C3\u0390"}, // α ς σ ΐ
        {u"\u044F\u0451\u0491", u"\u042F\u0401\u0490", u"\u044F\u0451\u0491"},                   // я ё ґ
        {u"\u0131\u01C5\u01C6", u"\u0049\u01C4\u01C4", u"\u0131\u01C5\u01C6"},                   // ı ǅ ǆ
        {u"\uFF41\u20AC\u4E2D", u"\uFF21\u20AC\u4E2D",
         u"\uFF41\u20AC\u4E2D"},                       // fullwidth a, €, a CJK ideograph
        {u"\U00010428", u"\U00010428", u"\U00010428"}, // a capital beyond the BMP: the surrogates stay
    };
    for (const Case& c : cases) {
        EXPECT_EQ(vmUpperCased(c.text, vmuAnsi), c.ansi);
        EXPECT_EQ(vmUpperCased(c.text, vmuAscii), c.ascii);
        UnicodeString inPlace = c.text;
        vmAnsiUpper(inPlace.data());
        EXPECT_EQ(inPlace, c.ansi);
    }
}

TEST(UpperCase, AnsiSpanKeepsZeroCharactersInside) {
    const UnicodeString text(u"\u00E9\0\u03B1", 3);
    char16_t dest[4] = {1, 1, 1, 1};
    vmUpperCaseSpan(text.data(), text.size(), dest, vmuAnsi);
    EXPECT_EQ(UnicodeString(dest, 4), UnicodeString(u"\u00C9\0\u0391\0", 4));
}
