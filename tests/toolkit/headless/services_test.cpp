// The headless system services: clipboard, printer, dialogs and URL opener.
#include "VelaMemo/toolkit/controls/Controls.h"
#include "VelaMemo/toolkit/controls/Shell.h"
#include "VelaMemo/toolkit/controls/WinApi.h"
#include "VelaMemo/toolkit/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tk;

namespace {

class Services : public ::testing::Test {
protected:
    // Runs before each test of the fixture. Tests that expect exact counts, such as one printed
    // document, rely on starting with empty records.
    void SetUp() override { UseHeadlessBackend(); }
};

TEST_F(Services, RegisteredFormatsAreStableAndCaseInsensitive) {
    UINT block = RegisterClipboardFormatW(u"Borland IDE Block Type");
    // Win32 numbers registered formats from 0xC000 up, clear of the predefined ones such as
    // CF_TEXT.
    EXPECT_GE(block, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormatW(u"borland ide block type"), block);
    EXPECT_NE(RegisterClipboardFormatW(u"HTML Format"), block);
    // The name keeps the spelling of the first registration, although the lookup ignores case.
    EXPECT_EQ(GetClipboardFormatName(block), u"Borland IDE Block Type");
    EXPECT_EQ(RegisterClipboardFormatW(u""), 0u);
}

TEST_F(Services, ClipboardRoundTripWithARegisteredFormat) {
    UINT block = RegisterClipboardFormatW(u"Borland IDE Block Type");
    // Writes between Open and Close form one content, so the handle set later joins the text
    // instead of replacing it.
    Clipboard().Open();
    Clipboard().SetAsText(u"ab\r\ncd\u00e9");
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 1);
    *static_cast<uint8_t*>(GlobalLock(h)) = 2;
    GlobalUnlock(h);
    Clipboard().SetAsHandle(block, h); // taken over by the clipboard
    Clipboard().Close();

    EXPECT_TRUE(Clipboard().HasFormat(CF_UNICODETEXT));
    // Only Unicode text was set, yet the 8-bit format is offered as well.
    EXPECT_TRUE(Clipboard().HasFormat(CF_TEXT));
    EXPECT_TRUE(Clipboard().HasFormat(block));
    EXPECT_EQ(Clipboard().AsText(), u"ab\r\ncd\u00e9");
    Clipboard().Open();
    // The handle still belongs to the clipboard, so it is locked and unlocked here but not freed.
    HGLOBAL got = Clipboard().GetAsHandle(block);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(GlobalSize(got), 1u);
    EXPECT_EQ(*static_cast<uint8_t*>(GlobalLock(got)), 2);
    GlobalUnlock(got);
    Clipboard().Close();

    // A later write outside a session is a content of its own: the marker is gone.
    Clipboard().SetAsText(u"plain");
    EXPECT_FALSE(Clipboard().HasFormat(block));
    EXPECT_EQ(GetClipboardData(block), nullptr);
    Clipboard().Clear();
    EXPECT_FALSE(Clipboard().HasFormat(CF_TEXT));
    EXPECT_EQ(Clipboard().AsText(), u"");
}

TEST_F(Services, EightBitClipboardTextIsInTheSystemCodePage) {
    // The nine bytes hold a zero after the fourth. Text stops before it, and the bytes read back
    // stop just after it, giving five; "rest" is dropped in both.
    Clipboard().SetBytes(CF_TEXT, std::string("caf\xE9\0rest", 9));
    EXPECT_EQ(Clipboard().AsText(), u"caf\u00e9");
    EXPECT_EQ(Clipboard().GetBytes(CF_TEXT), std::string("caf\xE9\0", 5));
}

// A clipboard the system refuses to write.
class TBrokenClipboard : public IClipboardBackend {
public:
    void Write(const std::vector<TItem>&) override { throw Exception("clipboard busy"); }
    bool HasFormat(UINT) override { return false; }
    std::optional<std::string> Read(UINT) override { return std::nullopt; }
};

TEST_F(Services, AHandleTheClipboardCouldNotStoreStaysTheCallers) {
    TBrokenClipboard broken;
    // The broken backend lives on this test's stack, so the former one must be put back before the
    // test returns.
    IClipboardBackend* saved = ClipboardBackend();
    SetClipboardBackend(&broken);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 3);
    EXPECT_THROW(Clipboard().SetAsHandle(RegisterClipboardFormatW(u"HTML Format"), h), Exception);
    // The size can still be read after the failed write, which shows that the block was not
    // released on the way out.
    EXPECT_EQ(GlobalSize(h), 3u);
    GlobalFree(h); // the caller's cleanup: no double release
    SetClipboardBackend(saved);
}

TEST_F(Services, ShellExecuteOpensDocumentsWithTheDefaultAction) {
    struct Case {
        const char16_t* verb;
        const char16_t* file;
        // What the URL recorder answers when asked to open; it lets a row fail even though its
        // verb and file are acceptable.
        bool handlerOk;
        bool opened; // answer above 32
        // Compared only in rows that are not opened, so the successful rows leave it 0.
        intptr_t error;
    };
    const Case cases[] = {
        {nullptr, u"https://example.org/", true, true, 0},
        {u"open", u"mailto:a@b.c", true, true, 0},
        {u"print", u"https://example.org/", true, false, SE_ERR_NOASSOC},
        {nullptr, u"", true, false, ERROR_FILE_NOT_FOUND},
        {nullptr, u"news:x", false, false, SE_ERR_NOASSOC},
    };
    for (const Case& c : cases) {
        // Clearing for each row lets the check below expect exactly one request, the row's own
        // file.
        Headless().Urls.Clear();
        Headless().Urls.SetResult(c.handlerOk);
        intptr_t r = ShellExecuteW(nullptr, c.verb, c.file, nullptr, nullptr, SW_SHOWNORMAL);
        // ShellExecute reports success as a value above 32 and failure as an error code at or
        // below it.
        if (c.opened) {
            EXPECT_GT(r, 32) << UnicodeToUtf8(c.file);
            EXPECT_EQ(Headless().Urls.Requests(), std::vector<UnicodeString>{c.file});
        } else {
            EXPECT_EQ(r, c.error) << UnicodeToUtf8(c.file);
        }
    }
    Headless().Urls.SetResult(true);
}

TEST_F(Services, GetObjectAnswersTheLogicalFontOfAFont) {
    TFont font;
    font.SetName(u"Arial");
    font.SetSize(12);
    font.SetStyle(TFontStyles{fsBold});
    LOGFONTW lf;
    // With no buffer the call answers the size it needs; a buffer one byte short gets 0.
    EXPECT_EQ(GetObjectW(font.Handle(), 0, nullptr), int(sizeof(LOGFONTW)));
    EXPECT_EQ(GetObjectW(font.Handle(), int(sizeof(LOGFONTW)) - 1, &lf), 0);
    ASSERT_EQ(GetObjectW(font.Handle(), sizeof(LOGFONTW), &lf), int(sizeof(LOGFONTW)));
    EXPECT_EQ(lf, font.LogFont());
    EXPECT_EQ(lf.FaceName, u"Arial");
    EXPECT_EQ(GetObjectW(HFONT(), sizeof(LOGFONTW), &lf), 0);
}

TEST_F(Services, TwoPagePrintJobIsRecorded) {
    TPrinter& p = Printer();
    // The order matters, because the indices in the table below refer to it: 0 is Letter and 1 is
    // A4.
    ASSERT_EQ(p.Printers(), (std::vector<UnicodeString>{u"Headless Letter", u"Headless A4"}));
    struct Caps {
        int index;
        int caps;
        int value;
    };
    // The sizes are paper at 600 dpi: Letter is 8.5 x 600 = 5100 by 11 x 600 = 6600, and A4's 210
    // mm is 210 / 25.4 x 600, about 4961. Letter's printable width leaves 100 on either side: 4900
    // + 200 = 5100.
    for (Caps c : {Caps{0, PHYSICALWIDTH, 5100}, Caps{0, PHYSICALHEIGHT, 6600}, Caps{0, HORZRES, 4900},
                   Caps{0, VERTRES, 6400}, Caps{0, PHYSICALOFFSETX, 100}, Caps{0, LOGPIXELSY, 600},
                   Caps{1, PHYSICALWIDTH, 4961}, Caps{1, PHYSICALHEIGHT, 7016}}) {
        p.SetPrinterIndex(c.index);
        EXPECT_EQ(GetDeviceCaps(p.Handle(), c.caps), c.value) << c.index << " " << c.caps;
    }
    // Index -1 gives the Letter printer here: turned to landscape, its page width is the 6400 that
    // was VERTRES above.
    p.SetPrinterIndex(-1);
    p.SetOrientation(poLandscape);
    EXPECT_EQ(p.PageWidth(), 6400);
    p.SetOrientation(poPortrait);

    p.SetTitle(u"Report");
    p.BeginDoc();
    // While a document is open, neither a second one nor a change of orientation is accepted.
    EXPECT_THROW(p.BeginDoc(), EPrinter);
    EXPECT_THROW(p.SetOrientation(poLandscape), EPrinter);
    EXPECT_EQ(p.PageNumber(), 1);
    p.Canvas()->Font().SetSize(10);
    p.Canvas()->TextOut(300, 200, u"Page one");
    p.NewPage();
    EXPECT_EQ(p.PageNumber(), 2);
    p.Canvas()->Brush().SetColor(clRed);
    p.Canvas()->FillRect(TRect(0, 0, 50, 50));
    p.EndDoc();
    EXPECT_FALSE(p.Printing());
    EXPECT_THROW(p.NewPage(), EPrinter);

    const auto& docs = Headless().Printer.Documents();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_EQ(docs[0].Title, u"Report");
    EXPECT_TRUE(docs[0].Ended);
    ASSERT_EQ(docs[0].Pages.size(), 2u);
    ASSERT_EQ(docs[0].Pages[0].TextDraws().size(), 1u);
    const THeadlessTextDraw& t = docs[0].Pages[0].TextDraws()[0];
    EXPECT_EQ(t.Text, u"Page one");
    EXPECT_EQ(t.FontSize, 10); // size 10 at 600 dpi: the font scales with the printer
    // Each of the eight characters advances 50 device pixels; size 10 at 600 dpi is 10 x 600 / 72,
    // about 83 pixels high, so that is 0.6 of the height.
    EXPECT_EQ(t.Width, 50 * 8);
    // The rectangle's right and bottom edges are exclusive: 0 to 50 fills pixels 0 to 49, and
    // pixel 50 stays white paper.
    EXPECT_EQ(docs[0].Pages[1].Pixel(49, 49), ColorToRGB(clRed));
    EXPECT_EQ(docs[0].Pages[1].Pixel(50, 50), 0xFFFFFFu);
    EXPECT_TRUE(docs[0].Pages[1].TextDraws().empty());
}

TEST_F(Services, AbortEndsTheDocumentAsAborted) {
    Printer().BeginDoc();
    Printer().Abort();
    EXPECT_TRUE(Printer().Aborted());
    EXPECT_FALSE(Printer().Printing());
    // An aborted document stays in the record, marked as aborted.
    ASSERT_EQ(Headless().Printer.Documents().size(), 1u);
    EXPECT_TRUE(Headless().Printer.Documents()[0].Aborted);
    // With two printers, index 5 is out of range.
    EXPECT_THROW(Printer().SetPrinterIndex(5), EPrinter);
}

TEST_F(Services, DialogsAnswerFromTheQueue) {
    THeadlessDialogs& d = Headless().Dialogs;
    TOpenDialog open(nullptr);
    open.SetTitle(u"Open text");
    // Each Execute uses up one queued answer, so the second call below finds none.
    d.PushFileName(u"/tmp/a.txt");
    EXPECT_TRUE(open.Execute());
    EXPECT_EQ(open.FileName(), u"/tmp/a.txt");
    EXPECT_FALSE(open.Execute()); // nothing queued: cancelled

    TSaveDialog save(nullptr);
    // The extension is added, in the case given here, because the queued name has none.
    save.SetDefaultExt(u"TXT");
    d.PushFileName(u"/tmp/notes");
    EXPECT_TRUE(save.Execute());
    EXPECT_EQ(save.FileName(), u"/tmp/notes.TXT");

    d.PushResult(mrNo);
    EXPECT_EQ(MessageDlg(u"Save changes?", mtConfirmation, mbYesNoCancel), mrNo);
    EXPECT_EQ(MessageDlg(u"Again?", mtConfirmation, mbYesNo), mrYes); // unanswered: the default button

    TColorDialog color(nullptr);
    // A queued function receives the dialog being run and can fill it in; its nonzero result
    // counts as accepted. The cast holds because the colour dialog is the next one executed.
    d.Push([](TCommonDialog* dlg) {
        static_cast<TColorDialog*>(dlg)->SetColor(clSkyBlue);
        return 1;
    });
    EXPECT_TRUE(color.Execute());
    EXPECT_EQ(color.Color(), clSkyBlue);

    std::vector<UnicodeString> kinds;
    // Unanswered calls are logged too, marked "-". The text is the title or the message, so the
    // untitled save dialog logs an empty one.
    for (const auto& c : d.Calls()) kinds.push_back(c.Kind + (c.Answered ? u"+" : u"-") + u":" + c.Text);
    EXPECT_EQ(kinds, (std::vector<UnicodeString>{u"open+:Open text", u"open-:Open text", u"save+:",
                                                 u"message+:Save changes?", u"message-:Again?", u"color+:"}));
}

TEST_F(Services, FindDialogIsModelessAndCallsOnFind) {
    TReplaceDialog dlg(nullptr);
    std::vector<std::string> events;
    dlg.OnFind = [&](TObject*) { events.push_back("find"); };
    dlg.OnReplace = [&](TObject*) {
        events.push_back(dlg.Options().Contains(frReplaceAll) ? "replace all" : "replace");
    };
    // Execute returns at once and the dialog stays open, so the test can drive it until
    // CloseDialog takes it off the open list.
    EXPECT_TRUE(dlg.Execute());
    EXPECT_EQ(Headless().Dialogs.OpenFinds().size(), 1u);
    dlg.Find();
    dlg.Replace();
    // Include hands back the extended set, which has to be assigned for OnReplace to see
    // frReplaceAll.
    dlg.SetOptions(dlg.Options().Include(frReplaceAll));
    dlg.Replace();
    dlg.CloseDialog();
    EXPECT_TRUE(Headless().Dialogs.OpenFinds().empty());
    EXPECT_EQ(events, (std::vector<std::string>{"find", "replace", "replace all"}));
}

TEST_F(Services, UrlRequestsAreRecordedWithoutAShell) {
    EXPECT_TRUE(OpenURL(u"https://example.org/a b?c=1&d"));
    EXPECT_FALSE(OpenURL(u""));
    // The address is recorded exactly as given, space included, and the refused empty one leaves
    // no entry.
    EXPECT_EQ(Headless().Urls.Requests(), std::vector<UnicodeString>{u"https://example.org/a b?c=1&d"});
    // The system opener refuses what its program would read as an option.
    TSystemUrlOpener system;
    EXPECT_FALSE(system.Open(u"--help"));
}

TEST(ShortCuts, TextAndKeysConvertBothWays) {
    struct Case {
        WORD key;
        TShiftState shift;
        const char16_t* text;
    };
    // Shift is written before Ctrl whatever the order in the set, and the text must parse back to
    // the same shortcut.
    const Case cases[] = {
        {'S', {ssCtrl}, u"Ctrl+S"}, {VK_F3, {ssShift, ssCtrl}, u"Shift+Ctrl+F3"},
        {VK_DELETE, {}, u"Del"},    {VK_INSERT, {ssShift}, u"Shift+Ins"},
        {'7', {ssAlt}, u"Alt+7"},   {VK_NEXT, {}, u"PgDn"},
    };
    for (const Case& c : cases) {
        TShortCut sc = ShortCut(c.key, c.shift);
        EXPECT_EQ(ShortCutToText(sc), c.text);
        EXPECT_EQ(TextToShortCut(c.text), sc);
        WORD key;
        TShiftState shift;
        ShortCutToKey(sc, key, shift);
        EXPECT_EQ(key, c.key);
        EXPECT_EQ(shift, c.shift);
    }
    EXPECT_EQ(TextToShortCut(u"ctrl+s"), ShortCut('S', {ssCtrl}));
    // An unknown key gives 0 for the whole text; the valid Ctrl part is not kept.
    EXPECT_EQ(TextToShortCut(u"Ctrl+Foo"), 0);
    EXPECT_EQ(TextToShortCut(u""), 0);
}

TEST(Menus, ItemsAddInsertDeleteAndClick) {
    TPopupMenu menu(nullptr);
    TMenuItem* root = menu.Items();
    for (const char16_t* caption : {u"&Undo", u"-", u"&Copy"}) {
        auto* item = new TMenuItem(nullptr);
        item->SetCaption(caption);
        root->Add(item);
    }
    auto* first = new TMenuItem(nullptr);
    first->SetCaption(u"First");
    // Inserting at 0 moves the others up, giving First, Undo, the line, Copy. Deleting index 2
    // then removes the line and brings Copy down to 2.
    root->Insert(0, first);
    EXPECT_EQ(root->Count(), 4);
    EXPECT_EQ(root->IndexOf(first), 0);
    EXPECT_TRUE(root->Items(2)->IsLine());
    root->Delete(2);
    EXPECT_EQ(root->Items(2)->Caption(), u"&Copy");
    EXPECT_THROW(root->Items(9), ERangeError);
    int clicks = 0;
    root->Items(1)->OnClick = [&](TObject*) { ++clicks; };
    root->Items(1)->Click();
    root->Items(1)->SetEnabled(false);
    // The count stays at 1 because the handler ran for the first click only.
    root->Items(1)->Click(); // a disabled item does nothing
    EXPECT_EQ(clicks, 1);
}

} // namespace
