// Paragraph records, their accessors and the chunked container.
#include "text_store/StoreTestUtil.h"

namespace vela::test {
namespace {

// Builds a zeroed record with only the length set, so it starts without an extension. The cast
// keeps 16 bits, so len must not exceed 65535.
ParInfo Compact(int32_t len) {
    ParInfo p{};
    p.ParLength = static_cast<uint16_t>(len);
    return p;
}

// Drops the reference to the start attribute before deleting the extension that holds the pointer.
// A record without an extension needs nothing. ParExtra is not reset, so p must not be used again
// afterwards.
void Free(ParInfo& p) {
    if (p.HasExtra()) {
        RemoveRef(p.ParExtra->StartDynAttrib);
        delete p.ParExtra;
    }
}

// Each setter runs on a fresh compact record and must allocate the extension only when the value
// has no inline form. Most cases come in pairs on either side of such a limit.
TEST(ParRecords, ExtensionTriggers) {
    struct Case {
        const char* name;
        void (*apply)(ParInfo&);
        bool extension;
    };
    // Both 65534 and 65535 fit in 16 bits, yet only the smaller one may stay inline as a length.
    // The lambdas capture nothing, which lets them convert to the plain function pointer in Case.
    const Case cases[] = {
        {"length 65534 stays inline", [](ParInfo& p) { SetParLength(p, 65534); }, false},
        {"length 65535 needs the extension", [](ParInfo& p) { SetParLength(p, 65535); }, true},
        {"colour -1 is none", [](ParInfo& p) { vmsSetParForegnd(p, -1); }, false},
        {"colour clNone is none", [](ParInfo& p) { vmsSetParBackgnd(p, 0x1FFFFFFF); }, false},
        {"a real colour", [](ParInfo& p) { vmsSetParBackgnd(p, 0xFF); }, true},
        {"empty start style", [](ParInfo& p) { SetStartAttrib(p, 0); }, false},
        {"bold start style", [](ParInfo& p) { SetStartAttrib(p, 1 << vfsBold); }, true},
        {"compact first line",
         [](ParInfo& p) {
             // Stop and JustifyStart equal the length 10 that the loop gives the record, so the
             // line has nothing to store beyond its width, and 300 fits inline.
             LineInfo l;
             l.Stop = l.JustifyStart = 10;
             l.LineWidth = 300;
             SetFirstLine(p, l);
         },
         false},
        {"first line with a start style",
         [](ParInfo& p) {
             // Same ends as the compact line above, so the start style alone forces the extension.
             LineInfo l;
             l.Stop = l.JustifyStart = 10;
             l.StartAttrib = 1 << vfsBold;
             SetFirstLine(p, l);
         },
         true},
        {"first line wider than 16 bits",
         [](ParInfo& p) {
             // 70000 is above 65535, the largest 16-bit value, so the width alone forces the
             // extension.
             LineInfo l;
             l.Stop = l.JustifyStart = 10;
             l.LineWidth = 70000;
             SetFirstLine(p, l);
         },
         true},
        {"inactive start attribute", [](ParInfo& p) { SetStartDynAttrib(p, &DefaultDynInfo, true); }, false},
        {"collapsed level 1", [](ParInfo& p) { vmsSetParCollapsed(p, 1, true); }, false},
        {"collapsed level 2", [](ParInfo& p) { vmsSetParCollapsed(p, 2, true); }, true},
        {"no attribute records", [](ParInfo& p) { SetDynCount(p, 0); }, false},
        {"one attribute record", [](ParInfo& p) { SetDynCount(p, 1); }, true},
    };
    for (const Case& c : cases) {
        ParInfo p = Compact(10);
        c.apply(p);
        EXPECT_EQ(p.HasExtra(), c.extension) << c.name;
        Free(p);
    }
}

TEST(ParRecords, AccessorsReadTheSameWithOrWithoutExtension) {
    ParInfo compact = Compact(12);
    compact.LineWidth = 77;
    // The copy is taken before SetParExtras, so only this record owns an extension. Copying
    // afterwards would leave two records pointing at the same one.
    ParInfo extended = compact;
    SetParExtras(extended);
    for (ParInfo* p : {&compact, &extended}) {
        EXPECT_EQ(GetParLength(*p), 12);
        EXPECT_EQ(GetLineCount(*p), 1);
        LineInfo l = GetFirstLine(*p);
        EXPECT_EQ(l.Start, 0);
        EXPECT_EQ(l.Stop, 12);
        EXPECT_EQ(l.LineWidth, 77);
        // Only the length and LineWidth were set: the total width is derived from the 77 and
        // JustifyStart from the length 12.
        EXPECT_EQ(l.TotalWidth, 77);
        EXPECT_EQ(l.JustifyStart, 12);
        EXPECT_EQ(vmsGetParForegnd(*p), -1);
        EXPECT_EQ(GetStartDynAttrib(*p), &DefaultDynInfo);
        EXPECT_EQ(GetDynCount(*p), 0);
    }
    SetStartAttrib(extended, 1 << vfsBold);
    EXPECT_EQ(GetStartAttrib(extended), 1 << vfsBold);
    Free(extended);
}

TEST(ParRecords, SharedStartAttributeIsCountedAndFreedOnce) {
    auto memo = MemoWith("a\r\nb\r\nc");
    TParagraphsList& list = *memo->fParagraphs;
    DynInfoRec rec = DefaultDynInfo;
    rec.DynStyle = vmdsActive | 1;
    DynInfoRec* shared = NewSharedDynAttrib(rec);
    SetStartDynAttrib(*list.Par(1), shared, false);
    SetStartDynAttrib(*list.Par(2), shared, false);
    // In a shared record DynOffset holds the reference count, not a text position. Two paragraphs
    // were set to it, so it reads 2.
    EXPECT_EQ(+shared->DynOffset, 2);
    CheckAll(list);
    // Re-setting a paragraph to the record it already holds must not free it.
    SetStartDynAttrib(*list.Par(2), shared, false);
    EXPECT_EQ(+shared->DynOffset, 2);
    // Drops the last references, so shared dangles from here on and must not be read again.
    list.CleanUp(); // frees the record once (the sanitizer build catches a double free)
    EXPECT_EQ(list.Count(), 0);
    // There is nothing to compare here: both calls only have to return. Paragraphs without an
    // attribute of their own point at DefaultDynInfo, so it must never be freed.
    RemoveRef(&DefaultDynInfo);
    RemoveRef(nullptr);
}

TEST(ParRecords, BlockLevels) {
    ParInfo p = Compact(3);
    SetBlockLevel(p.BlockState, 1);
    p.BlockState.Include(vmbStartBlock);
    // The start level is the level in force before the paragraph: at level 1 with one block
    // starting here, 1 - 1 = 0.
    EXPECT_EQ(vmsGetParBlockStartLevel(p), 0);
    EXPECT_FALSE(p.HasExtra());
    SetBlockLevel(p.BlockState, 3);
    SetParExtras(p);
    vmsSetParBlockStartLevel(p, 1);
    // The extension stores how many blocks start here rather than the level: 3 - 1 = 2.
    EXPECT_EQ(p.ParExtra->StartBlockCount, 2);
    EXPECT_EQ(vmsGetParBlockStartLevel(p), 1);
    vmsSetParBlockEndLevel(p, 3);
    // An end level equal to the paragraph's own level 3 means that no block ends here, so the flag
    // stays clear.
    EXPECT_FALSE(p.BlockState.Contains(vmbEndBlock));
    EXPECT_EQ(vmsGetParBlockEndLevel(p), 3);
    vmsSetParCollapsed(p, 3, true);
    EXPECT_TRUE(vmsGetParCollapsed(p, 3));
    EXPECT_FALSE(vmsGetParCollapsed(p, 2));
    // Only level 3 is collapsed, so the query finds it when asked up to 3, but not up to 2; up to
    // 0 covers no level.
    EXPECT_TRUE(vmsParCollapsedUpTo(p, 3));
    EXPECT_FALSE(vmsParCollapsedUpTo(p, 2));
    EXPECT_FALSE(vmsParCollapsedUpTo(p, 0));
    Free(p);
}

TEST(ParRecords, StyleCodesAndStringHelpers) {
    struct Case {
        char16_t code;
        TVelaFontStyles style;
    };
    const Case codes[] = {{1, 1 << vfsItalic},
                          {2, 1 << vfsBold},
                          {3, 1 << vfsHighlight},
                          {4, 1 << vfsAltFont},
                          {21, 1 << vfsUnderline},
                          {5, 0},
                          {u'x', 0}};
    for (const Case& c : codes) {
        TVelaFontStyles s = 0;
        XORStyleCode(s, c.code);
        EXPECT_EQ(s, c.style) << int(c.code);
        // Codes toggle, so applying the same one twice must restore the empty set. Code 5 and
        // ordinary letters change nothing either time.
        XORStyleCode(s, c.code);
        EXPECT_EQ(s, 0);
    }
    EXPECT_EQ(StripCodes(u"\x01\x02\x03\x04\x15"), u"");
    // The literal is split because a hex escape takes every hex digit that follows, so "\x02b"
    // would be read as one character. Code 5 is no style code and stays in the text.
    EXPECT_EQ(StripCodes(u"a\x02"
                         u"b\x05"),
              u"ab\x05");
    const char16_t* text = u"abc";
    EXPECT_EQ(vmStrScan(text, u'b'), text + 1);
    EXPECT_EQ(vmStrScan(text, u'z'), nullptr);
    EXPECT_EQ(vmStrScan(nullptr, u'a'), nullptr);
    EXPECT_EQ(vmChar(254), 254);
    EXPECT_EQ(vmChar(255), 255);
    // Values above 255 collapse to 255, so that result does not identify a single character.
    EXPECT_EQ(vmChar(0x4E00), 255);
    char16_t* buf = vmAllocTextBuf(17);
    EXPECT_EQ(vmStrBufSize(buf), 17);
    vmFreeTextBuf(buf);
    char16_t up[] = u"ab\u00e9";
    vmCharUpper(up);
    EXPECT_EQ(std::u16string(up), u"AB\u00c9");
}

TEST(DynArray2, ChunksNeverMoveAndIndexesAreChecked) {
    TParagraphsList list;
    ParInfo p{};
    // With 1260 records to a chunk, 3000 records take three chunks and 6000 take five. Add copies
    // the record, which is why p can be reused.
    for (int32_t k = 0; k < 3000; ++k) {
        p.StartOffset = k;
        list.Add(&p);
    }
    ParInfo* first = list.getParPointers(0);
    // Index 1259 is the last record of the first chunk and 1260 the first of the second, so both
    // sides of a boundary are checked after growth.
    ParInfo* mid = list.getParPointers(1259);
    for (int32_t k = 0; k < 3000; ++k) list.Add(&p);
    EXPECT_EQ(first, list.getParPointers(0));
    EXPECT_EQ(mid, list.getParPointers(1259));
    EXPECT_EQ(+list.getParPointers(1260)->StartOffset, 1260);
    EXPECT_EQ(+list.Capacity(), 5 * 1260);
    EXPECT_THROW(list.getParPointers(list.Count()), tk::ERangeError);
    EXPECT_THROW(list.getParPointers(-1), tk::ERangeError);
    try {
        list.getParPointers(list.Count());
    } catch (const tk::ERangeError& e) {
        EXPECT_EQ(e.Message(), u"List index out of bounds");
    }
    // A negative count is treated as zero.
    list.SetCount(-4);
    EXPECT_EQ(+list.Count(), 0);
    EXPECT_EQ(+list.Capacity(), 5 * 1260); // the count never shrinks the capacity
    list.SetCapacity(0);
    EXPECT_EQ(+list.Capacity(), 1260); // one chunk always stays
}

TEST(DynArray2, OffsetsShiftAcrossChunks) {
    TParagraphsList list;
    ParInfo p{};
    for (int32_t k = 0; k < 4000; ++k) {
        p.StartOffset = k;
        p.StartLine = k;
        list.Add(&p);
    }
    list.UpdateOffsetsLines(1000, 7, -1); // from inside a chunk
    // Chunks start at multiples of 1260, and 2520 is the third one's first record, so no part of
    // an earlier chunk may shift.
    list.UpdateLines(2520, 3);            // from a chunk's first record
    list.UpdateOffsets(4000, 5);          // past the end: nothing
    for (int32_t k = 0; k < 4000; ++k) {
        ASSERT_EQ(+list.Par(k)->StartOffset, k + (k >= 1000 ? 7 : 0)) << k;
        ASSERT_EQ(+list.Par(k)->StartLine, k - (k >= 1000) + (k >= 2520 ? 3 : 0)) << k;
    }
}

TEST(LinesList, CompactLineZeroAndGrowth) {
    ParInfo p = Compact(20);
    TLinesList lines;
    lines.LLPar = &p;
    EXPECT_EQ(lines.Count(), 1);
    lines.GetLinesPointer(0)->Stop = 5; // the cache only
    EXPECT_EQ(GetFirstLine(p).Stop, 20);
    EXPECT_THROW(lines.GetLinesPointer(1), tk::ERangeError);
    lines.SetCount(0);
    EXPECT_FALSE(p.HasExtra());
    LineInfo second;
    second.Start = 10;
    second.Stop = 20;
    EXPECT_EQ(lines.Add(second), 1);
    EXPECT_TRUE(p.HasExtra());
    EXPECT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.GetItem(1).Start, 10);
    Free(p);
}

TEST(ParagraphsList, ExtendModsMergesRanges) {
    auto memo = MemoWith("a\r\nb\r\nc\r\nd");
    TParagraphsList& list = *memo->fParagraphs;
    list.fModStartPar = 0;
    // A stop before the start marks the empty range. The first ExtendMods must then take over its
    // own range, 2 to 2, rather than stretch from the old start 0.
    list.fModStopPar = -1; // empty
    list.fLastStartStopParsed = 3;
    list.ExtendMods(2, 0, 2);
    EXPECT_EQ(list.fModStartPar, 2);
    EXPECT_EQ(list.fModStopPar, 2);
    EXPECT_EQ(list.fModStartLine, 2);
    // The parse mark falls back from 3 to the paragraph before the change, 2 - 1 = 1.
    EXPECT_EQ(list.fLastStartStopParsed, 1);
    // A range that is not empty grows to the union: 2 to 2 joined with 1 to 3 gives 1 to 3. Each
    // paragraph here has one line, so the start line equals the paragraph number.
    list.ExtendMods(1, 0, 3);
    EXPECT_EQ(list.fModStartPar, 1);
    EXPECT_EQ(list.fModStopPar, 3);
    EXPECT_EQ(list.fModStartLine, 1);
    list.MarkUnformatted();
    EXPECT_EQ(list.fUpdateStopPar, 3);
}

} // namespace
} // namespace vela::test
