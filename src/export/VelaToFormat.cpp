// The exporter base: the link to the control, the range (whole text or selection), the three
// destinations, progress and the clipboard transfer.
#include "VelaMemo/export/VelaToFormat.h"

#include "VelaMemo/control/VelaMemoStrings.h"
#include "VelaMemo/toolkit/controls/ComponentLinks.h"
#include "VelaMemo/toolkit/rtl/Application.h"
#include "VelaMemo/toolkit/rtl/Encoding.h"
#include "VelaMemo/toolkit/rtl/Properties.h"

#include <cstring>
#include <memory>

namespace vela {

// Both ends belong to the range, so the initial values cover 15 contexts, 1024 to 1038.
int32_t UrlContextLow = 1024;
int32_t UrlContextHigh = 1038;

TVelaToFormattedText::TVelaToFormattedText(tk::TComponent* AOwner) : tk::TComponent(AOwner) {
    fDynFormat = true;
}

TVelaToFormattedText::~TVelaToFormattedText() {
    SetVelaMemo(nullptr);
}

void TVelaToFormattedText::SetVelaMemo(TVelaMemo* v) {
    tk::SetComponentLink(this, fVelaMemo, v);
}

// The field is cleared directly because the control is already going away. The test against c
// keeps the link when some other component is removed, and the base class hears of each
// notification either way.
void TVelaToFormattedText::Notification(tk::TComponent* c, tk::TOperation operation) {
    if (operation == tk::opRemove && c == fVelaMemo) fVelaMemo = nullptr;
    tk::TComponent::Notification(c, operation);
}

UnicodeString TVelaToFormattedText::Text() {
    if (!fVelaMemo || fVelaMemo->CharCount() == 0) return UnicodeString();
    tk::TStringList list;
    TVelaNavigator start(fVelaMemo), stop(fVelaMemo);
    start.SetPos(0);
    stop.SetPos(fVelaMemo->CharCount());
    getFormattedText(start, stop, nullptr, &list);
    return list.Text();
}

UnicodeString TVelaToFormattedText::Selection() {
    if (!fVelaMemo || fVelaMemo->SelLength() == 0) return UnicodeString();
    tk::TStringList list;
    // The navigators go on by reference as the control returns them, not as copies, so an override
    // that moves its arguments moves these too.
    getFormattedText(*fVelaMemo->SelStartNav(), *fVelaMemo->SelStopNav(), nullptr, &list);
    return list.Text();
}

void TVelaToFormattedText::SaveToStream(tk::TStream& Stream, bool UTF8, bool DoPreamble) {
    if (!fVelaMemo) return;
    TVelaNavigator start(fVelaMemo), stop(fVelaMemo);
    start.SetPos(0);
    stop.SetPos(fVelaMemo->CharCount());
    // getFormattedText has no encoding parameter, so the choice reaches it through this member,
    // which must be set before the call and cleared on both ways out.
    fUTF8 = UTF8;
    try {
        if (DoPreamble) {
            static const uint8_t utf8Mark[] = {0xEF, 0xBB, 0xBF}, utf16Mark[] = {0xFF, 0xFE};
            if (UTF8)
                Stream.WriteBuffer(utf8Mark, 3);
            else
                Stream.WriteBuffer(utf16Mark, 2);
        }
        getFormattedText(start, stop, &Stream, nullptr);
    } catch (...) {
        // Without this reset, a failed save would leave the flag set for a later export that does
        // not come through SaveToStream.
        fUTF8 = false;
        throw;
    }
    fUTF8 = false;
}

void TVelaToFormattedText::SaveToFile(const UnicodeString& FName, bool UTF8, bool DoPreamble) {
    // Tested before the file is opened: without a control, an existing file of that name is not
    // truncated.
    if (!fVelaMemo) return;
    tk::TFileStream file(FName, tk::fmCreate); // closed by its destructor, also when an exception passes
    SaveToStream(file, UTF8, DoPreamble);
}

tk::UINT TVelaToFormattedText::ClipboardFormat() {
    return tk::CF_UNICODETEXT;
}

void TVelaToFormattedText::FormatForClipboard(std::string& Data) {
    tk::TBytes bytes = tk::TEncoding::Default()->GetBytes(Selection());
    Data.assign(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void TVelaToFormattedText::CopyToClipboard() {
    if (!fVelaMemo || fVelaMemo->SelLength() == 0) return;
    const tk::UINT format = ClipboardFormat();
    std::string data;
    FormatForClipboard(data);
    // One byte more than the data, for the closing zero: 5 bytes of data take a block of 6, with
    // the zero at index 5.
    tk::HGLOBAL block = tk::GlobalAlloc(tk::GMEM_MOVEABLE | tk::GMEM_DDESHARE, data.size() + 1);
    tk::TClipboard& clipboard = tk::Clipboard();
    try {
        auto* p = static_cast<char*>(tk::GlobalLock(block));
        try {
            std::memcpy(p, data.data(), data.size());
            p[data.size()] = 0;
        } catch (...) {
            tk::GlobalUnlock(block);
            throw;
        }
        tk::GlobalUnlock(block);
        // The plain text goes beside the formatted one, so a program that takes no formatted text
        // still pastes the words.
        UnicodeString plain = fVelaMemo->SelText();
        if (fVelaMemo->StaticFormat()) plain = StripCodes(plain);
        // Both forms are stored between one Open and one Close, so they stand on the clipboard
        // together. All the formatting is done by now, which keeps the time it is held open short.
        clipboard.Open();
        try {
            clipboard.SetAsHandle(format, block);
            // The clipboard owns the block from here on. Clearing the variable keeps the outer
            // handler from freeing it if SetAsText throws; until this point that handler must free
            // it.
            block = nullptr;
            if (format != tk::CF_UNICODETEXT) clipboard.SetAsText(plain);
        } catch (...) {
            clipboard.Close();
            throw;
        }
        clipboard.Close();
    } catch (...) {
        if (block) tk::GlobalFree(block);
        throw;
    }
}

void TVelaToFormattedText::BeginExport(TVelaNavigator& StartNav, TVelaNavigator& StopNav) {
    // Keywords too: paragraphs not laid out yet have none, and the export shows every attribute.
    if (fDynFormat) fVelaMemo->DoDynParse(StartNav.ParNumber(), StopNav.ParNumber(), false);
    // Taken after the parse, so the time spent parsing does not count towards the first progress
    // interval.
    fLastProgress = tk::GetTickCount();
}

bool TVelaToFormattedText::ParagraphDone() {
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32. The interval must be exceeded, so with 100 a difference of 100 raises nothing and
    // 101 does.
    if (!OnProgress || tk::GetTickCount() - fLastProgress <= fVelaMemo->ProgressInterval()) return false;
    OnProgress(this);
    // Read again after the handler returns, so a slow handler does not use up the next interval.
    fLastProgress = tk::GetTickCount();
    return true;
}

const tk::TPropertyTable* TVelaToFormattedText::PublishedProperties() const {
    // Built on the first call and shared by all exporters; it starts from the base class's table,
    // so the inherited properties stay published.
    static const tk::TPropertyTable table{
        tk::TComponent::PublishedProperties(),
        {
            tk::Property(u"DynFormat", &TVelaToFormattedText::DynFormat, &TVelaToFormattedText::SetDynFormat,
                         true),
            tk::ComponentProperty(u"VelaMemo", &TVelaToFormattedText::VelaMemo,
                                  &TVelaToFormattedText::SetVelaMemo),
        }};
    return &table;
}

void RegisterVelaToFormat() {
    tk::RegisterComponents(u"VelaMemo", {tk::ClassOf<TVelaToRTF>(), tk::ClassOf<TVelaToHTML>()});
}

} // namespace vela
