// The string-list views, their encodings and the control in a form stream.
#include "ControlFixture.h"

#include <random>

#include "VelaMemo/toolkit/rtl/Filer.h"

#include <filesystem>
#include <fstream>

#include <unistd.h>

namespace vela::test {
namespace {

TEST(ControlStrings, ParagraphViewCountsAndAdds) {
    TVelaMemo m;
    EXPECT_EQ(m.Paragraphs()->Count(), 0);
    EXPECT_EQ(m.Lines()->Count(), 0);
    // Add ends the string with a break and answers its index. The empty paragraph after a final
    // break is not counted, so "s\r\n" is one entry and the next Add answers 1.
    EXPECT_EQ(m.Paragraphs()->Add(u"s"), 0);
    EXPECT_EQ(m.Text(), u"s\r\n");
    EXPECT_EQ(m.Paragraphs()->Add(u"t"), 1);
    EXPECT_EQ(m.Text(), u"s\r\nt\r\n");
    EXPECT_EQ(m.Paragraphs()->Count(), 2);
    // The list is s, mid, t after the insertion. Deleting index 0 takes the break of s along, so
    // no empty paragraph stays in front.
    m.Paragraphs()->Insert(1, u"mid");
    m.Paragraphs()->Delete(0);
    EXPECT_EQ(m.Text(), u"mid\r\nt\r\n");
    m.Paragraphs()->SetStrings(1, u"T");
    EXPECT_EQ(m.Paragraphs()->Strings(1), u"T");
    m.SetText(u"a\r\n");
    EXPECT_EQ(m.Paragraphs()->Count(), 1);
    m.Lines()->SetText(u"x\r\ny");
    EXPECT_EQ(m.Lines()->Count(), 2);
    // Deleting the first line removes its break too, which leaves "y" and not an empty line before
    // it.
    m.Lines()->Delete(0);
    EXPECT_EQ(m.Text(), u"y");
    m.CheckIntegrity();
}

TEST(ControlStrings, EncodingsThroughTheViews) {
    const std::string bom8 = "\xEF\xBB\xBF", bom16 = "\xFF\xFE", bomBE = "\xFE\xFF";
    struct Load {
        std::string bytes;
        // Null leaves the encoding to be found from the byte order mark. Text without a mark needs
        // it named, as in the unmarked UTF-16 case.
        tk::TEncoding* given;
        UnicodeString text;
        tk::TEncoding* found;
    };
    // Strings with zero bytes are built with an explicit length, because a plain literal would end
    // at the first zero. The empty input must still replace the old text and set the default
    // encoding.
    const Load loads[] = {
        {bom8 + "caf\xC3\xA9\r\nx", nullptr, u"caf\u00E9\r\nx", tk::TEncoding::UTF8()},
        {bom16 + std::string("a\0\xE9\0", 4), nullptr, u"a\u00E9", tk::TEncoding::Unicode()},
        {std::string("a\0b\0", 4), tk::TEncoding::Unicode(), u"ab", tk::TEncoding::Unicode()},
        {bomBE + std::string("\0a\0b", 4), nullptr, u"ab", tk::TEncoding::BigEndianUnicode()},
        {"a\xE9", tk::TEncoding::ASCII(), u"a\u00E9", tk::TEncoding::ASCII()}, // byte b is character b
        {"", nullptr, u"", tk::TEncoding::Default()},
    };
    for (const Load& c : loads) {
        TVelaMemo m;
        m.SetText(u"old");
        // Loading starts at the stream position.
        tk::TStringStream in("XY" + c.bytes);
        // The two leading bytes must neither turn up in the text nor hide the mark, so detection
        // has to look at the current position and not at the start of the stream.
        in.SetPosition(2);
        m.Lines()->LoadFromStream(in, c.given);
        EXPECT_EQ(m.Text(), c.text) << Str(c.text);
        EXPECT_EQ(m.Encoding(), c.found) << Str(c.text);
    }

    // A file keeps the encoding it was read with, mark included.
    {
        // The process id keeps test runs that share the temporary directory from writing to the
        // same file.
        const auto path =
            std::filesystem::temp_directory_path() / ("vela-views-" + std::to_string(::getpid()) + ".txt");
        const std::string bytes = bom8 + "caf\xC3\xA9\r\nx";
        // The temporary stream is closed at the end of this statement, so the bytes are in the
        // file before it is loaded.
        std::ofstream(path, std::ios::binary) << bytes;
        TVelaMemo m;
        m.Lines()->LoadFromFile(tk::Utf8ToUnicode(path.string()));
        // Replacing the text through the view must not reset the encoding or the mark, since the
        // save below names neither.
        m.Lines()->SetText(m.Lines()->Text() + u"!");
        m.Lines()->SaveToFile(tk::Utf8ToUnicode(path.string()));
        std::ifstream in(path, std::ios::binary);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bytes + "!");
        std::filesystem::remove(path);
    }

    struct Save {
        tk::TEncoding* encoding;
        bool bom;
        std::string bytes;
    };
    // The two-byte encodings write four units, hence 8 bytes: U+00E9 is E9 00 in little-endian
    // order and 00 E9 in big-endian order. ASCII has no mark, so asking for one changes nothing
    // and the character goes out as the single byte E9.
    const Save saves[] = {
        {tk::TEncoding::UTF8(), true, bom8 + "\xC3\xA9\r\nx"},
        {tk::TEncoding::UTF8(), false, "\xC3\xA9\r\nx"},
        {tk::TEncoding::Unicode(), true, bom16 + std::string("\xE9\0\r\0\n\0x\0", 8)},
        {tk::TEncoding::Unicode(), false, std::string("\xE9\0\r\0\n\0x\0", 8)},
        {tk::TEncoding::BigEndianUnicode(), true, bomBE + std::string("\0\xE9\0\r\0\n\0x", 8)},
        {tk::TEncoding::ASCII(), true, "\xE9\r\nx"},
    };
    for (const Save& c : saves) {
        TVelaMemo m;
        m.SetText(u"\u00E9\r\nx");
        m.Lines()->SetWriteBOM(c.bom);
        tk::TStringStream out;
        m.Lines()->SaveToStream(out, c.encoding);
        EXPECT_EQ(out.Bytes(), c.bytes) << c.bom;
        // The encoding used is remembered and serves the saves that name none.
        EXPECT_EQ(m.Encoding(), c.encoding);
        // A second save into a fresh stream has to give identical bytes, mark included, from the
        // remembered encoding alone.
        tk::TStringStream again;
        m.Lines()->SaveToStream(again);
        EXPECT_EQ(again.Bytes(), c.bytes);
    }
}

TEST(ControlStrings, AssignFromViewsAndOtherLists) {
    TVelaMemo a, b;
    // Both controls need static format before the text arrives, so that the \x02 codes are handled
    // alike on the two sides.
    a.SetStaticFormat(true);
    b.SetStaticFormat(true);
    // The literal is split after \x02 because c is a hexadecimal digit: written in one piece,
    // \x02c would be read as a single character.
    a.SetText(u"ab\x02"
              u"c\x02\r\nz");
    // Source and target are different kinds of view, lines on one side and paragraphs on the
    // other, and the text must still arrive unchanged.
    b.Paragraphs()->Assign(a.Lines()); // style codes travel with the text
    EXPECT_EQ(b.Text(), a.Text());
    EXPECT_EQ(b.Paragraphs()->Strings(0), a.getParString(0));

    // Any other list arrives whole (a leading U+FEFF of its own too) whatever its byte-order-mark setting,
    // and the control takes the list's encoding for its later saves.
    for (bool bom : {true, false}) {
        tk::TStringList list;
        // The leading U+FEFF belongs to the text. A transfer that looked for a byte order mark
        // would swallow it when the list writes none of its own, which is why both settings are
        // tried.
        list.Add(u"\uFEFFh\u00E9");
        list.Add(u"\u4E2D");
        list.SetWriteBOM(bom);
        list.SetDefaultEncoding(tk::TEncoding::UTF8());
        TVelaMemo m;
        m.Lines()->Assign(&list);
        EXPECT_EQ(m.Text(), u"\uFEFFh\u00E9\r\n\u4E2D\r\n") << bom;
        EXPECT_EQ(m.Encoding(), tk::TEncoding::UTF8()) << bom;
        m.CheckIntegrity();
    }
}

TEST(ControlStrings, IndexErrorsAndObjects) {
    TVelaMemo m;
    m.SetText(u"ab\r\ncd");
    // Serves only as an address to compare. The list is expected to hand back the same pointer,
    // and null for a paragraph that was given none.
    tk::TObject tag;
    m.Paragraphs()->SetObjects(1, &tag);
    EXPECT_EQ(m.Paragraphs()->Objects(1), &tag);
    EXPECT_EQ(m.Paragraphs()->Objects(0), nullptr);
    m.Paragraphs()->Insert(0, u"new"); // the object stays with its paragraph
    EXPECT_EQ(m.Paragraphs()->Objects(2), &tag);
    // After the insertion there are three paragraphs, so -1 and 3 are the nearest indexes outside
    // the valid range 0 to 2.
    for (int32_t i : {-1, 3}) {
        const std::function<void()> calls[] = {
            [&] { m.Paragraphs()->Strings(i); },
            [&] { m.Paragraphs()->Objects(i); },
            [&] { m.Paragraphs()->SetObjects(i, &tag); },
            [&] { m.Paragraphs()->Delete(i); },
        };
        for (const auto& call : calls) {
            try {
                call();
                // A call that returns normally is recorded as a failure here and the loop goes on,
                // so one missing error does not hide the others.
                ADD_FAILURE() << "no error at " << i;
            } catch (const tk::ERangeError& e) {
                EXPECT_EQ(e.Message(), u"List index out of bounds");
            }
        }
    }
    // Insertion has a wider range than the calls above, because an index equal to the count
    // appends. A negative index is still an error.
    EXPECT_THROW(m.Paragraphs()->Insert(-1, u"x"), tk::ERangeError);
    // The line view ignores indexes past its lines and reads them as empty.
    m.Lines()->SetStrings(3, u"x");
    m.Lines()->Delete(3);
    m.Lines()->Insert(4, u"x");
    EXPECT_EQ(m.Lines()->Strings(3), u"");
    // The three calls above raised no error, and the unchanged text shows that they also did
    // nothing.
    EXPECT_EQ(m.Text(), u"new\r\nab\r\ncd");
}

TEST(ControlStrings, LineViewOfWrappedText) {
    TWindowed w;
    TVelaMemo& m = *w.memo;
    m.SetWordWrap(true);
    const UnicodeString par = UnicodeString(120, u'a') + u" bbb";
    m.SetText(par + u"\r\nlast");
    // Read before any edit, because its length tells how much of the paragraph each later edit
    // replaces or removes.
    const UnicodeString first = m.Lines()->Strings(0);
    // The rest of the test needs a paragraph that really wraps. If the first line held all of it,
    // the cases for a line inside a paragraph would not be reached.
    ASSERT_LT(first.size(), par.size());
    ASSERT_EQ(m.Lines()->Strings(m.Lines()->Count() - 1), u"last");
    // A line inside a paragraph goes without a break; a line that ends one takes its break along.
    m.Lines()->SetStrings(0, u"X");
    EXPECT_EQ(m.Text(), u"X" + par.substr(first.size()) + u"\r\nlast");
    // The replacement above changed the paragraph, so the text is set again and the stored length
    // of the first line is valid for the deletion.
    m.SetText(par + u"\r\nlast");
    m.Lines()->Delete(0);
    EXPECT_EQ(m.Text(), par.substr(first.size()) + u"\r\nlast");
    // With "last" at Count() - 1, this is the line that ends the first paragraph. Its break goes
    // with it, which joins the two paragraphs into one.
    m.Lines()->Delete(m.Lines()->Count() - 2);
    EXPECT_EQ(m.Lines()->Strings(m.Lines()->Count() - 1), u"last");
    EXPECT_EQ(m.Paragraphs()->Count(), 1);
    const int32_t added = m.Lines()->Add(u"z");
    EXPECT_EQ(m.Lines()->Strings(added), u"z");
    // Adding through the line view also moves the caret to the end of the text.
    EXPECT_EQ(m.SelStart(), m.CharCount());
    m.CheckIntegrity();
}

// The line view's Add answers the line the string went to, also when the text before it wraps or is not
// laid out yet.
TEST(ControlStrings, LineViewAddAnswersTheAddedLine) {
    // The long run of a's, the short word and the closing tabs spread over several lines in a
    // window 160 wide, so line numbers and paragraph numbers differ.
    const UnicodeString wrapped = UnicodeString(120, u'a') + u" bbb" + UnicodeString(40, u'\t');
    const struct {
        const char* name;
        TvmUpdateMode mode;
        UnicodeString text;
    } cases[] = {
        {"wrapped text ending in a tab run", umImmediate, wrapped},
        {"the same, laid out on need", umOnNeed, wrapped},
        {"the same in the background", umBackground, wrapped},
        {"many wrapped paragraphs on need", umOnNeed, wrapped + u"\r\n" + wrapped + u"\r\n" + wrapped},
        {"an empty last paragraph", umOnNeed, wrapped + u"\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TWindowed w(c.mode, 160, 50);
        TVelaMemo& m = *w.memo;
        // Adding a line scrolls the caret into view, and a zero scroll time keeps animation out of
        // the test.
        m.SetScrollTime(0);
        m.SetText(c.text);
        const int32_t added = m.Lines()->Add(u"z");
        EXPECT_EQ(m.Lines()->Strings(added), u"z");
        // Count() is read after the addition and must cover the wrapped lines in front, even in
        // the modes that postpone layout. An index taken from an unfinished layout would be too
        // small.
        EXPECT_EQ(added + 1, m.Lines()->Count());
        m.CheckIntegrity();
    }
}

// Random additions, insertions and replacements through both views: every index a view answers or was
// given reads back the string put there.
TEST(ControlStrings, RandomViewEditsReadBackWhatWasPut) {
    for (TvmUpdateMode mode : {umImmediate, umOnNeed, umBackground}) {
        SCOPED_TRACE(testing::Message() << "mode " << int(mode));
        TWindowed w(mode, 160, 50);
        TVelaMemo& m = *w.memo;
        m.SetScrollTime(0);
        // A fixed seed repeats the same edits on every run, so a failing step can be reached
        // again. Adding the mode gives the three modes different sequences.
        std::mt19937 rng(5 + mode);
        const UnicodeString pieces[] = {u"z", u"short", UnicodeString(70, u'w') + u" tail", u"\t\t\t\t",
                                        UnicodeString(30, u'x') + UnicodeString(30, u'\t')};
        for (int step = 0; step < 300; ++step) {
            // The closing digit changes with the step, so a neighbouring entry made from the same
            // piece does not easily pass for the one just written.
            const UnicodeString s = pieces[rng() % 5] + UnicodeString(1, u'0' + step % 10);
            SCOPED_TRACE(testing::Message() << "step " << step);
            switch (rng() % 4) {
            case 0: {
                const int32_t i = m.Lines()->Add(s);
                // A long string wraps, and its first line then holds only a part of it, so only
                // the first character can be compared here.
                ASSERT_EQ(m.Lines()->Strings(i).substr(0, 1), s.substr(0, 1));
                // The line holds the string's start; the paragraph it starts holds all of it.
                TVelaNavigator nav(&m);
                // Turns the line number into a position. The offset must be 0, because an added
                // string starts a paragraph of its own, and the paragraph number then gives access
                // to the whole string.
                nav.SetTrueLineNumber(i);
                ASSERT_EQ(nav.ParOffset(), 0);
                ASSERT_EQ(m.Paragraphs()->Strings(nav.ParNumber()), s);
                break;
            }
            case 1: {
                const int32_t i = m.Paragraphs()->Add(s);
                ASSERT_EQ(m.Paragraphs()->Strings(i), s);
                break;
            }
            case 2: {
                // The count itself is a legal index and appends, hence the + 1 that the
                // replacement below does not have.
                const int32_t i = static_cast<int32_t>(rng() % static_cast<uint32_t>(m.ParagraphCount() + 1));
                m.Paragraphs()->Insert(i, s);
                ASSERT_EQ(m.Paragraphs()->Strings(i), s);
                break;
            }
            default: {
                // The remainder needs a divisor above zero, so ParagraphCount must be at least 1
                // even after the text was emptied.
                const int32_t i = static_cast<int32_t>(rng() % static_cast<uint32_t>(m.ParagraphCount()));
                m.Paragraphs()->SetStrings(i, s);
                ASSERT_EQ(m.Paragraphs()->Strings(i), s);
            }
            }
            // Empties the text after every thirtieth step. This bounds its size and makes the
            // edits start from an empty text several times.
            if (step % 30 == 29) m.SetText(u"");
            m.CheckIntegrity();
        }
    }
}

TEST(ControlStrings, FormStreamRoundTrip) {
    // The reader creates the component from the class name in the stream, so the class has to be
    // registered before reading.
    tk::RegisterClass<TVelaMemo>();
    TVelaMemo m;
    m.SetName(u"Memo1");
    m.SetStaticFormat(true);
    // The text starts with an empty paragraph and contains style codes, both of which have to come
    // back unchanged.
    m.SetText(u"\r\nab\x02"
              u"c\x02");
    m.SetTabStops(4);
    m.Keywords()->AddKeyWord(u"for", WordOpt(woWholeWordsOnly), 1, 'K', 0, clKeyNone, 0xFF);
    m.StartStopKeys()->AddStartStopKey(u"/*", u"*/", 0, 2, 'C', 0, clKeyNone, 0x808080, false);
    tk::TMemoryStream s;
    tk::WriteComponent(s, &m);
    // Writing leaves the position behind the component, so the stream is rewound before it is
    // read.
    s.SetPosition(0);
    // The component is read with no owner, so the pointer held here is what frees it.
    std::unique_ptr<tk::TComponent> back(tk::ReadComponent(s, nullptr));
    auto* copy = dynamic_cast<TVelaMemo*>(back.get());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Text(), m.Text());
    EXPECT_EQ(copy->TabStops(), 4);
    EXPECT_TRUE(copy->StaticFormat());
    ASSERT_EQ(copy->Keywords()->Count(), 1);
    EXPECT_EQ(copy->Keywords()->getKeywords(0), u"for");
    EXPECT_EQ(copy->Keywords()->getKeyInfo(0).ContextNumber, 'K');
    ASSERT_EQ(copy->StartStopKeys()->Count(), 1);
    EXPECT_EQ(copy->StartStopKeys()->Items(0)->StopKey, u"*/");
    EXPECT_EQ(copy->StartStopKeys()->Items(0)->Attributes.ContextNumber, 'C');
    copy->CheckIntegrity();

    TVelaMemo empty;
    empty.SetName(u"Memo2");
    tk::TMemoryStream e;
    tk::WriteComponent(e, &empty);
    // Built with the explicit size, because the stream is binary and may contain zero bytes that
    // would cut the search short.
    const std::string bytes(static_cast<const char*>(e.Memory()), static_cast<size_t>(e.Size()));
    // These names must not occur in the stream of a control whose settings were left alone. The
    // search covers raw bytes, so a name would be found wherever it was written.
    for (const char* absent : {"Strings", "Keys", "Version", "Highlighter", "CollapseHandler", "Anchors",
                               "Constraints", "TabOrder", "PopupMenu", "ImeName"})
        EXPECT_EQ(bytes.find(absent), std::string::npos) << absent;
}

// The settings every control of a form publishes travel through a form stream; at their defaults they
// are not written.
TEST(ControlStrings, InheritedSettingsRoundTrip) {
    tk::RegisterClass<TVelaMemo>();
    TVelaMemo m;
    m.SetName(u"Memo1");
    // A reference into the control, so the assignments below change its settings directly, and
    // later comparisons read the source control as it was written.
    TvmInheritedSettings& in = m.Inherited();
    in.Anchors = vmAnchorLeft | vmAnchorRight | vmAnchorBottom;
    in.BiDiMode = 1;
    in.ParentBiDiMode = false;
    in.DragCursor = -21;
    in.DragKind = 1;
    in.DragMode = 1;
    in.ImeMode = 2;
    in.ImeName = u"ime";
    in.TabOrder = 4;
    in.Constraints.MaxWidth = 500;
    in.Constraints.MinHeight = 20;
    m.SetCtl3D(false);
    m.SetParentShowHint(false);
    m.SetShowHint(true);
    tk::TMemoryStream s;
    tk::WriteComponent(s, &m);
    s.SetPosition(0);
    std::unique_ptr<tk::TComponent> back(tk::ReadComponent(s, nullptr));
    auto* copy = dynamic_cast<TVelaMemo*>(back.get());
    ASSERT_NE(copy, nullptr);
    const TvmInheritedSettings& out = copy->Inherited();
    EXPECT_EQ(out.Anchors, in.Anchors);
    EXPECT_EQ(out.BiDiMode, 1);
    EXPECT_FALSE(out.ParentBiDiMode);
    EXPECT_EQ(out.DragCursor, -21);
    EXPECT_EQ(out.DragKind, 1);
    EXPECT_EQ(out.DragMode, 1);
    EXPECT_EQ(out.ImeMode, 2);
    EXPECT_EQ(out.ImeName, u"ime");
    EXPECT_EQ(out.TabOrder, 4);
    EXPECT_EQ(out.Constraints.MaxWidth, 500);
    EXPECT_EQ(out.Constraints.MinHeight, 20);
    // This limit was not set, so it has to come back as zero next to the two that were.
    EXPECT_EQ(out.Constraints.MaxHeight, 0);
    EXPECT_FALSE(copy->Ctl3D());
    EXPECT_TRUE(copy->ShowHint());
    EXPECT_FALSE(copy->ParentShowHint());
}

} // namespace
} // namespace vela::test
