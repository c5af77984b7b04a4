/*
 * Checks the toolkit's string routines by passing literals and comparing the whole result: UTF-8
 * and UTF-16 conversion, integer parsing and formatting, case mapping, searching, trimming and
 * directive-based formatting. The tests share no state, so their order does not matter. Malformed
 * text is expected to come back as replacement characters, while bad numbers and bad format
 * arguments raise EConvertError.
 */
#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <gtest/gtest.h>

using namespace tk;

// The number of U+FFFD is part of the contract. A valid beginning that is cut short gives one: E2
// 82 before x. Bytes that cannot start or continue a sequence give one each: after ED the byte A0
// is not allowed, so ED A0 80 gives three.
TEST(Utf8, DecodesValidTextAndReplacesEachMalformedSequence) {
    struct Case {
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {"a\xC3\xA9\xE2\x82\xAC", u"a\u00E9\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
        {"\x80", u"\uFFFD"},                               // stray continuation
        {"\xC3", u"\uFFFD"},                               // truncated at the end
        {"\xE2\x82x", u"\uFFFDx"},                         // truncated inside: one replacement
        {"\xC0\xAF", u"\uFFFD\uFFFD"},                     // overlong lead is never valid
        {"\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD"},           // overlong three-byte form
        {"\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD"},           // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // past U+10FFFF
        {"\xFF\xFEz", u"\uFFFD\uFFFDz"},
    };
    for (const auto& c : cases) EXPECT_EQ(Utf8ToUnicode(c.bytes), c.text) << c.bytes;
}

TEST(Utf8, EncodesAndReplacesUnpairedSurrogates) {
    EXPECT_EQ(UnicodeToUtf8(u"a\u00E9\U0001F600"), "a\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(UnicodeToUtf8(std::u16string(1, char16_t(0xD800)) + u"x"), "\xEF\xBF\xBDx");
    EXPECT_EQ(UnicodeToUtf8(std::u16string(1, char16_t(0xDC00))), "\xEF\xBF\xBD");
}

// Hexadecimal text may fill all 32 bits, so $FFFFFFFF is -1, though decimal 2147483648 is out of
// range. $100000000 needs a 33rd bit and is rejected below.
TEST(Integers, ParsesDecimalAndHexadecimalWithinRange) {
    struct Case {
        std::u16string text;
        int32_t value;
    } cases[] = {{u"0", 0},
                 {u"-17", -17},
                 {u"+5", 5},
                 {u"2147483647", INT32_MAX},
                 {u"-2147483648", INT32_MIN},
                 {u"$1F", 31},
                 {u"0x10", 16},
                 {u"$FFFFFFFF", -1},
                 {u"-$10", -16}};
    for (const auto& c : cases) EXPECT_EQ(StrToInt(c.text), c.value) << UnicodeToUtf8(c.text);
    EXPECT_EQ(StrToInt64(u"-9223372036854775808"), INT64_MIN);
}

TEST(Integers, RejectsBadTextWithTheConversionMessage) {
    for (std::u16string bad : {u"", u"-", u"12a", u" 1", u"1 ", u"2147483648", u"$", u"$100000000", u"1.5"}) {
        try {
            StrToInt(bad);
            ADD_FAILURE() << "accepted " << UnicodeToUtf8(bad);
        } catch (const EConvertError& e) {
            // The message quotes the text unchanged, blanks included.
            EXPECT_EQ(e.Message(), u"'" + bad + u"' is not a valid integer value");
        }
        EXPECT_EQ(StrToIntDef(bad, 7), 7);
    }
    EXPECT_THROW(StrToInt64(u"9223372036854775808"), EConvertError);
}

TEST(Integers, FormatsDecimalAndHexadecimal) {
    EXPECT_EQ(IntToStr(0), u"0");
    EXPECT_EQ(IntToStr(-42), u"-42");
    // The magnitude of INT64_MIN does not fit in int64_t, so negating the value before formatting
    // would overflow.
    EXPECT_EQ(IntToStr(INT64_MIN), u"-9223372036854775808");
    // The second argument is a least width: 255 is padded to 00FF, and 12345 keeps its five digits
    // although two were asked for.
    EXPECT_EQ(IntToHex(255, 4), u"00FF");
    EXPECT_EQ(IntToHex(0x12345, 2), u"12345");
}

TEST(CaseMapping, AsciiOnlyAgainstUnicode) {
    EXPECT_EQ(StrUpper(u"abz\u00E9\u03C3"), u"ABZ\u00E9\u03C3");
    char16_t buf[] = u"a\u00E9z";
    // Compares addresses: the call returns the buffer it was given.
    EXPECT_EQ(CharUpperW(buf), buf); // in place
    EXPECT_EQ(UnicodeString(buf), u"A\u00C9Z");
    EXPECT_EQ(AnsiUpperCase(u"abz\u00E9\u03C3\u00FF"), u"ABZ\u00C9\u03A3\u0178");
    EXPECT_EQ(AnsiLowerCase(u"\u00C9\u03A3A"), u"\u00E9\u03C3a");
    // one unit maps to one: sharp s has no single upper-case partner and stays
    EXPECT_EQ(CharUpperW(u'\u00DF'), u'\u00DF');
    EXPECT_EQ(CharUpperW(char16_t(0xD83D)), char16_t(0xD83D));
    EXPECT_EQ(AnsiCompareText(u"\u00E9t\u00E9", u"\u00C9T\u00C9"), 0);
    EXPECT_LT(AnsiCompareText(u"abc", u"ABD"), 0);
    EXPECT_GT(AnsiCompareText(u"abcd", u"ABC"), 0);
    // CompareText folds ASCII letters only, unlike AnsiCompareText above.
    EXPECT_NE(CompareText(u"\u00E9", u"\u00C9"), 0);
    EXPECT_TRUE(SameText(u"Key", u"kEY"));
}

TEST(Search, PosAndStrPos) {
    // Positions count from 1, which leaves 0 for not found; an empty pattern is not found either.
    EXPECT_EQ(Pos(u"lo", u"hello"), 4);
    EXPECT_EQ(Pos(u"x", u"hello"), 0);
    EXPECT_EQ(Pos(u"", u"hello"), 0);
    const char16_t* s = u"abcabd";
    EXPECT_EQ(StrPos(s, u"abd"), s + 3);
    EXPECT_EQ(StrPos(s, u"abe"), nullptr);
    EXPECT_EQ(StrPos(s, u""), nullptr);
    EXPECT_EQ(StrPos(static_cast<const char16_t*>(nullptr), u"a"), nullptr);
    EXPECT_EQ(Trim(u" \t x y \r\n"), u"x y");
}

TEST(Format, Directives) {
    EXPECT_EQ(Format(u"%s=%d%%", {u"n", 42}), u"n=42%");
    EXPECT_EQ(Format(u"[%5d|%-4s|%.3d|%x|%.2s]", {-7, "ab", 5, 255, u"xyz"}), u"[   -7|ab  |005|FF|xy]");
    // The number before the colon picks an argument, counted from 0.
    EXPECT_EQ(Format(u"%1:s %0:s", {u"b", u"a"}), u"a b");
    // -1 is taken as 32 unsigned bits.
    EXPECT_EQ(Format(u"%u", {-1}), u"4294967295");
    EXPECT_THROW(Format(u"%d", {u"text"}), EConvertError);
    EXPECT_THROW(Format(u"%s %s", {u"one"}), EConvertError);
    EXPECT_THROW(Format(u"%q", {1}), EConvertError);
}
