/*
 * Builds the table of painting cases: each entry has a name, a width and height, and a function
 * that sets up the memo it is given. Nothing is drawn or compared here; whoever walks the table
 * supplies the memo and runs the function. A setup sets only what its case is about, so it counts
 * on a memo in its default state; one reused from another case would bring that case's options
 * along. Neighbouring cases often share text and selection, so that their images differ by little
 * more than the setting under test.
 */
#include "paint_cases_support.h"

#include "VelaMemo/control/VelaMemoStrings.h"

namespace vela::test {

namespace {

// Adds to the options the memo already has; a fresh set holding only this one would drop the
// others.
void AddOption(TVelaMemo& m, TVelaMemoOption o) {
    TVelaMemoOptions opts = m.Options();
    opts.Include(o);
    m.SetOptions(opts);
}

// A picture of two colours in a checkerboard of 2-pixel squares.
void SetCheckerPicture(TVelaMemo& m, int w = 4, int h = 4) {
    // Squares alternate by the parity of x / 2 + y / 2: pixel (2, 0) gives 1, grey, and (2, 2)
    // gives 2, green. The default 4 by 4 size is exactly one period, so copies laid side by side
    // join without a seam.
    tk::TImageData img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.At(x, y) = tk::OpaquePixel(((x / 2 + y / 2) % 2) ? 0xE0E0E0 : 0xA0FFA0);
    tk::TBitmap bmp;
    bmp.SetImageData(img);
    m.BackgroundBmp()->SetGraphic(&bmp);
}

} // namespace

const std::vector<TPaintCase>& PaintCases() {
    // Built on the first call and kept, so the returned reference stays valid for the rest of the
    // run.
    static const std::vector<TPaintCase> cases = {
        {"plain_text", 160, 56, [](TVelaMemo& m) { m.SetText(u"Hello world\r\nsecond\tline"); }},
        {"static_styles", 120, 90,
         [](TVelaMemo& m) {
             // Each line toggles one style code on: bold, italic, underline, highlight, alternate font.
             m.SetStaticFormat(true);
             m.SetHighlightColor(tk::clRed);
             m.SetHighlightBackgnd(tk::clYellow);
             tk::TFont alt;
             alt.SetSize(14);
             m.SetAltFont(alt);
             // The literals are split because a hex escape takes in all the hex digits after it:
             // \x02bold would start with the character 0x2B. Each code comes a second time before
             // its line ends, so no style runs on into the next line.
             m.SetText(u"a\x02"
                       u"bold\x02\r\na\x01"
                       u"ital\x01\r\na\x15"
                       u"undl\x15\r\na\x03"
                       u"high\x03\r\n"
                       u"a\x04"
                       u"alt\x04");
         }},
        {"dynamic_over_paragraph_colours", 120, 40,
         [](TVelaMemo& m) {
             m.SetText(u"par attr par\r\nsecond");
             m.setParBackgnd(0, tk::clYellow);
             m.setParForegnd(1, tk::clBlue);
             // Ranges count from 0 and leave out their end: 4 to 8 is the word attr. The second
             // range reaches the first letters of the second paragraph, which has its own text
             // colour but no background.
             m.SetDynStyle(4, 8, 0, false, 0, 0, tk::clAqua, tk::clRed, false);
             m.SetDynStyle(13, 16, 0, false, 0, 0, tk::clLime, tk::clRed, false);
         }},
        {"dynamic_keeps_paragraph_background", 120, 40,
         [](TVelaMemo& m) {
             // The same text and ranges as in the case above. Only the first paragraph has a
             // background to keep, so the second range covers one without.
             AddOption(m, vmoKeepParBackgnd);
             m.SetText(u"par attr par\r\nsecond");
             m.setParBackgnd(0, tk::clYellow);
             m.SetDynStyle(4, 8, 0, false, 0, 0, tk::clAqua, tk::clRed, false);
             m.SetDynStyle(13, 16, 0, false, 0, 0, tk::clLime, tk::clRed, false);
         }},
        {"attribute_with_zero_colours", 120, 24,
         [](TVelaMemo& m) {
             m.SetText(u"plain bold");
             m.SetDynStyle(6, 10, 1, false, 0, 0, 0, 0, false); // both colours 0: bold only
         }},
        {"selection_inverted", 120, 56,
         [](TVelaMemo& m) {
             m.SetText(u"first line\r\nsecond\r\nthird");
             // Runs from the third character across the line break into the second line; the third
             // line stays unselected. The next two cases repeat this selection, so the images show
             // different ways of painting it.
             m.SetSelStart(2);
             m.SetSelLength(14);
         }},
        {"selection_coloured", 120, 56,
         [](TVelaMemo& m) {
             AddOption(m, vmoWindowsSelColors);
             m.SetSelBackColor(tk::clNavy);
             m.SetSelTextColor(tk::clYellow);
             m.SetText(u"first line\r\nsecond\r\nthird");
             m.SetSelStart(2);
             m.SetSelLength(14);
         }},
        {"selection_full_line", 120, 56,
         [](TVelaMemo& m) {
             AddOption(m, vmoFullLineSelect);
             m.SetText(u"first line\r\nsecond\r\nthird");
             m.SetSelStart(2);
             m.SetSelLength(14);
         }},
        {"wrapped_line_selected_through_its_spaces", 100, 56,
         [](TVelaMemo& m) {
             // The first line ends in spaces that are not drawn; its selection covers them.
             m.SetText(u"aaaa bb    cccccc dd");
             // No call here turns word wrap on, so the case needs a memo that already wraps.
             m.SelectAll();
         }},
        {"column_block", 120, 56,
         [](TVelaMemo& m) {
             // Without wrapping each paragraph stays one line, and equal lines make the block's
             // edges easy to compare.
             m.SetWordWrap(false);
             m.SetText(u"abcdefgh\r\nabcdefgh\r\nabcdefgh");
             m.SelectBlock(2, 0, 5, 1);
         }},
        {"marks", 160, 40,
         [](TVelaMemo& m) {
             TvmNonPrintChars marks;
             marks.Include(vmNPSpace);
             marks.Include(vmNPTab);
             marks.Include(vmNPReturn);
             m.SetShowNonPrintChars(marks);
             // The text holds a space, a tab and a line break, so each of the three marks has
             // something to show.
             m.SetText(u"a b\tc\r\nend");
         }},
        {"selected_paragraph_mark", 120, 40,
         [](TVelaMemo& m) {
             TvmNonPrintChars marks;
             marks.Include(vmNPReturn);
             m.SetShowNonPrintChars(marks);
             AddOption(m, vmoWindowsSelColors);
             m.SetText(u"ab\r\ncd");
             m.SetSelStart(1);
             m.SetSelLength(4);
         }},
        {"selected_paragraph_end_block", 120, 40,
         [](TVelaMemo& m) {
             m.SetText(u"ab\r\ncd");
             // The same selection across the line break as in the case above, but with neither
             // marks nor selection colours set.
             m.SetSelStart(1);
             m.SetSelLength(4);
         }},
        {"wavy_underline", 120, 24,
         [](TVelaMemo& m) {
             m.SetText(u"a wavy word");
             m.SetDynStyle(2, 6, 0x18, false, 0, 0, -1, -1, false);
         }},
        {"right_margin_80_spaces", 680, 24,
         [](TVelaMemo& m) {
             // The sign picks the unit: 80 counts spaces, which needs the wide image, while -100
             // in the next case means 100 pixels.
             m.SetRightLinePos(80);
             m.SetText(u"text");
         }},
        {"right_margin_minus_100_pixels", 160, 24,
         [](TVelaMemo& m) {
             m.SetRightLinePos(-100);
             m.RightLinePen()->SetStyle(tk::TPenStyle::psDash);
             m.SetText(u"text");
         }},
        {"no_end_of_text_mark", 80, 24,
         [](TVelaMemo& m) {
             m.EndOfTextMark()->SetColor(-1);
             m.SetText(u"text");
         }},
        {"background_picture_scrolled", 80, 40,
         [](TVelaMemo& m) {
             SetCheckerPicture(m);
             m.SetText(u"one\r\ntwo\r\nthree\r\nfour\r\nfive");
             // Scrolling comes after the text, since an empty memo has no fourth line to bring to
             // the top.
             m.SetTopLeft(3, 0, 0);
         }},
        {"background_picture_fixed", 80, 40,
         [](TVelaMemo& m) {
             // A picture smaller than the window stays at its top-left, over the control colour.
             AddOption(m, vmoFixedBackground);
             SetCheckerPicture(m, 60, 30);
             m.SetText(u"one\r\ntwo\r\nthree\r\nfour\r\nfive");
             m.SetTopLeft(3, 0, 0);
         }},
        {"justified_line", 120, 40,
         [](TVelaMemo& m) {
             m.SetJustified(true);
             m.SetText(u"aa bb cc dd ee ff");
         }},
        {"centred_line", 120, 40,
         [](TVelaMemo& m) {
             m.SetAlignment(taCenter);
             // Two lines of unequal length, so each needs its own offset.
             m.SetText(u"centre\r\nme");
         }},
        {"right_aligned_line", 120, 40,
         [](TVelaMemo& m) {
             m.SetAlignment(taRightJustify);
             m.SetText(u"right\r\nme");
         }},
    };
    return cases;
}

} // namespace vela::test
