// Measuring, drawing runs, the wavy underline, rectangle clamping, the extended style, the font set-up
// and the font-dependent fields, on the headless backend's fixed metrics.
#include "layout_fixture.h"

#include "VelaMemo/toolkit/headless/HeadlessGraphics.h"

namespace vela::test {
namespace {

// Counts measurements and records line segments.
class TRecordingDC : public tk::THeadlessDC {
public:
    TRecordingDC() : tk::THeadlessDC(64, 64) {}
    void MeasureChars(const char16_t* text, int32_t count, int32_t* advances) const override {
        Measured.push_back(count);
        tk::THeadlessDC::MeasureChars(text, count, advances);
    }
    int32_t TextWidth(const char16_t* text, int32_t count) const override {
        Measured.push_back(count);
        return tk::THeadlessDC::TextWidth(text, count);
    }
    void DrawDeviceLine(tk::TPoint a, tk::TPoint b, const tk::TLogPen& pen, int32_t rop2) override {
        Segments.push_back({a, b});
        tk::THeadlessDC::DrawDeviceLine(a, b, pen, rop2);
    }
    mutable std::vector<int32_t> Measured;
    std::vector<std::pair<tk::TPoint, tk::TPoint>> Segments;
};

TEST(TextMetrics, GetTextWidthMeasuresInPiecesAndSums) {
    TRecordingDC dc;
    std::u16string text(2500, u'a');
    EXPECT_EQ(GetTextWidth(&dc, text.data(), 2500, 1000), 2500 * 8);
    EXPECT_EQ(dc.Measured, (std::vector<int32_t>{1000, 1000, 500}));
    EXPECT_EQ(GetTextWidth(&dc, u"mil", 3, 1), 12 + 4 + 4);
}

TEST(TextMetrics, PutTextShowsSpacesUpperCasesAndSkipsFarLeft) {
    TRecordingDC dc;
    tk::SetTextAlign(&dc, tk::TA_BASELINE | tk::TA_UPDATECP);
    tk::TPoint p{5, 20};
    PutText(&dc, p, u"a b", 3, 100, 1000, true, 10, false);
    const auto& draws = dc.TextDraws();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(tk::UnicodeToUtf8(draws[0].Text), "a");
    EXPECT_EQ(draws[0].X, 5);
    EXPECT_EQ(draws[1].Text, std::u16string(1, char16_t(0xB7)));
    EXPECT_EQ(draws[1].X, 13);
    EXPECT_EQ(tk::UnicodeToUtf8(draws[2].Text), "b");
    EXPECT_EQ(draws[2].X, 23); // a + the space advance
    EXPECT_EQ(p.x, 31);

    // Only a .. z change, accented letters stay.
    p = {0, 20};
    const std::u16string mixed = u"az\u00e9Z{";
    PutText(&dc, p, mixed.data(), 5, 100, 1000, false, 8, true);
    EXPECT_EQ(dc.TextDraws().back().Text, u"AZ\u00e9Z{");

    // Far left: measured without drawing while x <= -16384.
    const size_t before = dc.TextDraws().size();
    std::u16string run(3000, u'a');
    p = {-20000, 20};
    PutText(&dc, p, run.data(), 3000, 1000, 0, false, 8, false);
    ASSERT_GT(dc.TextDraws().size(), before);
    EXPECT_EQ(dc.TextDraws()[before].X, -12000);
    EXPECT_EQ(dc.TextDraws()[before].Text.size(), 1000u);
    EXPECT_EQ(p.x, 4000); // drawing stops once past the right limit 0
}

TEST(TextMetrics, WavyLineZigzagsAndCutsAtItsEnd) {
    TRecordingDC dc;
    WavyLine(&dc, 0, 5, 10, 4);
    using S = std::pair<tk::TPoint, tk::TPoint>;
    EXPECT_EQ(dc.Segments, (std::vector<S>{{{0, 14}, {4, 10}}, {{4, 10}, {5, 11}}}));
    dc.Segments.clear();
    WavyLine(&dc, -40000, -32760, 0, 2);
    ASSERT_FALSE(dc.Segments.empty());
    EXPECT_EQ(dc.Segments.front().first, (tk::TPoint{-32768, 2}));
    EXPECT_EQ(dc.Segments.back().second, (tk::TPoint{-32760, 2}));
}

TEST(TextMetrics, Rect16ClampsLeftAndRightOnly) {
    struct Case {
        tk::TRect in, out;
    } cases[] = {
        {{-40000, -40000, 40000, 40000}, {-32768, -40000, 32767, 40000}},
        {{1, 2, 3, 4}, {1, 2, 3, 4}},
        {{40000, 0, -40000, 0}, {32767, 0, -32768, 0}},
    };
    for (auto& c : cases) {
        tk::TRect r = c.in;
        vmRect16(r);
        EXPECT_EQ(r.Left, c.out.Left);
        EXPECT_EQ(r.Top, c.out.Top);
        EXPECT_EQ(r.Right, c.out.Right);
        EXPECT_EQ(r.Bottom, c.out.Bottom);
    }
}

TEST(MemoLayout, ExtendedStyleOfStaticAndDynamicStyles) {
    TLayoutMemo memo;
    struct Case {
        uint8_t fontStyle, st, dyn, ext;
    } cases[] = {
        {0, 0x01, 0x00, 0x01},    // static bold
        {0x01, 0x01, 0x00, 0x00}, // a bold code on a bold font gives normal text
        {0x02, 0x30, 0x00, 0x32}, // highlight and alternate font kept, italic font toggled in
        {0, 0x01, 0x82, 0x02},    // an active attribute wins over the static style
        {0, 0, 0x9D, 0x85},       // strikeout + highlight: wavy underline, bold and underline kept
        {0, 0, 0xC5, 0x05},       // content-dependent bit dropped
        {0, 0x04, 0x05, 0x04},    // inactive attribute: the static style
    };
    for (auto& c : cases) {
        memo.MemoFont().SetStyle(tk::TFontStyles::FromBits(c.fontStyle));
        EXPECT_EQ(memo.AttrToExtFontStyles(c.st, c.dyn), c.ext) << int(c.st) << " " << int(c.dyn);
    }
}

TEST(MemoLayout, SetupFontTakesAltFontAndStyleBits) {
    TLayoutMemo memo;
    memo.AltFont().SetName(u"Mono");
    memo.AltFont().SetSize(20);
    tk::TFont f;
    memo.SetupFont(f, vmesAltFont | 0x03 | vmesHighlight | vmesWavy);
    EXPECT_EQ(f.Name(), u"Mono");
    EXPECT_EQ(f.Size(), 20);
    EXPECT_EQ(f.Style().Bits(), 0x03);
    memo.SetupFont(f, 0x04);
    EXPECT_EQ(f.Name(), memo.MemoFont().Name());
    EXPECT_EQ(f.Style().Bits(), 0x04);
}

TEST(MemoLayout, FontDependentFields) {
    TLayoutMemo memo;
    EXPECT_EQ(memo.fLineHeight, 17);
    EXPECT_EQ(memo.fLineBase, 13);
    EXPECT_EQ(memo.fLineDescent, 16);
    EXPECT_EQ(memo.fSpaceWidth, 8);
    EXPECT_EQ(memo.fMaxOneShotChars, 16384 / 12);
    EXPECT_EQ(memo.fWavyLineAmplitude, 2);
    EXPECT_EQ(memo.fWavyLinePos, 14); // pulled up to stay inside the line
    memo.fLineHeightSetting = 30;
    memo.UpdateFontDependantFields();
    EXPECT_EQ(memo.fLineHeight, 30);
    EXPECT_EQ(memo.fLineBase, 30 - 3 - 15 / 2);
    // Many visible lines: line positions stay within 32 bits.
    memo.IParList()->fVisibleLineCount = 100000;
    memo.UpdateFontDependantFields();
    EXPECT_LT(int64_t(memo.fLineHeight) * 100000, int64_t(1) << 31);
}

} // namespace
} // namespace vela::test
