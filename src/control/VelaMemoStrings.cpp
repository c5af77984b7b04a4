// The string-list views of the control's text and their stream, file and component-stream forms.
#include "VelaMemo/control/VelaMemoStrings.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/toolkit/rtl/Filer.h"

#include <algorithm>

namespace vela {

using tk::UnicodeString;

namespace {

// Relies on the text having at least one paragraph, even when it is empty.
bool LastParEmpty(TVelaMemo& m) {
    return GetParLength(*m.IParList()->Par(m.ParagraphCount() - 1)) == 0;
}

// Selects [a, b) with the caret at a.
void Select(TVelaMemo& m, int32_t a, int32_t b) {
    // The start goes first, because the length is counted from it.
    m.SetSelStart(a);
    m.SetSelLength(b - a);
}

} // namespace

// ---- the base view ----

UnicodeString TVelaMemoStrings::GetTextStr() {
    return Memo->GetTextPart(0, Memo->CharCount());
}

void TVelaMemoStrings::SetTextStr(const UnicodeString& text) {
    Memo->SetTextBuf(text.c_str());
}

// Links the list's own update bracket to the control's, so a batch of list changes is one update
// there; each begin needs its end.
void TVelaMemoStrings::SetUpdateState(bool updating) {
    if (updating)
        Memo->BeginUpdate();
    else
        Memo->EndUpdate();
}

void TVelaMemoStrings::Clear() {
    Memo->Clear();
}

// Another view is copied as UTF-16 through memory, any other string list through its own save
// routine, and other sources are left to the base class. In both copies the source is read out
// completely before the target is loaded.
void TVelaMemoStrings::Assign(tk::TPersistent* source) {
    if (auto* view = dynamic_cast<TVelaMemoStrings*>(source)) {
        tk::TMemoryStream s;
        view->Memo->SaveToStream(s, false);
        // Writing left the position at the end; without going back the load would find nothing.
        s.SetPosition(0);
        Memo->LoadFromStream(s, false);
        return;
    }
    if (auto* list = dynamic_cast<tk::TStrings*>(source)) {
        // The list saves itself as UTF-16, which holds every string whole; its byte-order mark, when
        // it writes one, is skipped, so a text that starts with U+FEFF of its own keeps it.
        tk::TMemoryStream s;
        list->SaveToStream(s, tk::TEncoding::Unicode());
        const auto* bytes = static_cast<const uint8_t*>(s.Memory());
        const bool bom = list->WriteBOM() && s.Size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
        s.SetPosition(bom ? 2 : 0);
        Memo->LoadFromStream(s, false);
        // Later saves use the encoding the list itself saves with.
        tk::TEncoding* encoding = list->Encoding() ? list->Encoding() : list->DefaultEncoding();
        Memo->SetEncoding(encoding);
        SetEncoding(encoding);
        return;
    }
    tk::TStrings::Assign(source);
}

// Loads from the stream's present position to its end. It looks at the first bytes for a
// byte-order mark and then goes back, so the stream must be able to seek.
void TVelaMemoStrings::LoadFromStream(tk::TStream& stream, tk::TEncoding* encoding) {
    const int64_t n = stream.Size() - stream.Position();
    const int64_t start = stream.Position();
    // Up to 16 bytes are enough to recognise a mark; a shorter stream gives what it has, and an
    // empty one gives an empty buffer.
    tk::TBytes head(static_cast<size_t>(std::clamp<int64_t>(n, 0, 16)));
    if (!head.empty()) stream.ReadBuffer(head.data(), static_cast<int32_t>(head.size()));
    // Fills in the encoding when the caller gave none, and returns the length of the mark, 0 if
    // there is none.
    const int bom = tk::TEncoding::GetBufferEncoding(head, encoding, DefaultEncoding());
    Memo->SetEncoding(encoding);
    SetEncoding(encoding);
    // A UTF-8 mark is 3 bytes long, so a stream read from position 0 continues at 3 and the text
    // is n - 3 bytes.
    stream.SetPosition(start + bom);
    // These two the control reads itself. Text in other encodings is decoded first and handed over
    // as UTF-16 through memory.
    if (encoding == tk::TEncoding::Unicode() || encoding == tk::TEncoding::ASCII()) {
        Memo->LoadFromStream(stream, encoding == tk::TEncoding::ASCII());
        return;
    }
    tk::TBytes bytes(static_cast<size_t>(std::max<int64_t>(n - bom, 0)));
    if (!bytes.empty()) stream.ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    const UnicodeString text = encoding->GetString(bytes);
    tk::TMemoryStream mem;
    // Stream sizes are in bytes, with two for each UTF-16 unit: five units are 10 bytes.
    if (!text.empty()) mem.WriteBuffer(text.data(), static_cast<int32_t>(text.size() * 2));
    mem.SetPosition(0);
    Memo->LoadFromStream(mem, false);
}

// The mirror of LoadFromStream: an optional mark, then the text, written by the control itself or
// converted from a UTF-16 copy. A null encoding means the list's default.
void TVelaMemoStrings::SaveToStream(tk::TStream& stream, tk::TEncoding* encoding) {
    if (!encoding) encoding = DefaultEncoding();
    const tk::TBytes bom = encoding->GetPreamble();
    if (!bom.empty() && WriteBOM()) stream.WriteBuffer(bom.data(), static_cast<int32_t>(bom.size()));
    if (encoding == tk::TEncoding::Unicode() || encoding == tk::TEncoding::ASCII()) {
        Memo->SaveToStream(stream, encoding == tk::TEncoding::ASCII());
    } else {
        tk::TMemoryStream mem;
        Memo->SaveToStream(mem, false);
        const UnicodeString text(static_cast<const char16_t*>(mem.Memory()),
                                 static_cast<size_t>(mem.Size() / 2));
        const tk::TBytes bytes = encoding->GetBytes(text);
        if (!bytes.empty()) stream.WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    }
    // Remembered on both objects, so a later save without a stated encoding repeats this one.
    Memo->SetEncoding(encoding);
    SetEncoding(encoding);
}

void TVelaMemoStrings::SaveToStream(tk::TStream& stream) {
    SaveToStream(stream, Memo->Encoding());
}

void TVelaMemoStrings::SaveToFile(const UnicodeString& fileName) {
    // fmCreate replaces an existing file of that name.
    tk::TFileStream f(fileName, tk::fmCreate);
    SaveToStream(f, Memo->Encoding());
}

void TVelaMemoStrings::DefineProperties(tk::TFiler* filer) {
    filer->DefineProperty(
        u"Strings", [this](tk::TReader& r) { ReadData(r); }, [this](tk::TWriter& w) { WriteData(w); },
        Memo->CharCount() > 0);
}

void TVelaMemoStrings::ReadData(tk::TReader& reader) {
    reader.ReadListBegin();
    // Grouped into one update, so the control does not refresh after each string.
    Memo->Updating([&] {
        Memo->Clear();
        bool first = true;
        while (!reader.EndOfList()) {
            const UnicodeString s = reader.ReadString();
            // After Clear one empty paragraph remains and takes the first string. Later ones go to
            // the index just past the last paragraph: three strings land at 0, 1 and 2.
            Memo->setParString(first ? 0 : Memo->ParagraphCount(), s);
            first = false;
        }
    });
    reader.ReadListEnd();
}

void TVelaMemoStrings::WriteData(tk::TWriter& writer) {
    writer.WriteListBegin();
    // Runs over the real paragraphs and not GetCount, so a final empty paragraph is written too
    // and survives reading back.
    for (int32_t p = 0; p < Memo->ParagraphCount(); ++p) writer.WriteString(Memo->getParString(p));
    writer.WriteListEnd();
}

// ---- paragraphs ----

UnicodeString TVelaParaStrings::Get(int32_t i) {
    return Memo->getParString(i);
}

// The text "a", break, "b", break has three paragraphs but counts as two strings, and an empty
// text counts as none.
int32_t TVelaParaStrings::GetCount() {
    return Memo->ParagraphCount() - (LastParEmpty(*Memo) ? 1 : 0);
}

void TVelaParaStrings::Put(int32_t i, const UnicodeString& s) {
    Memo->setParString(i, s);
}

tk::TObject* TVelaParaStrings::GetObject(int32_t i) {
    const ParInfo& par = *Memo->IParList()->getParPointers(i);
    // Reading does not create the extra record; a paragraph without one has no object.
    return par.HasExtra() ? par.ParExtra->pObject : nullptr;
}

void TVelaParaStrings::PutObject(int32_t i, tk::TObject* o) {
    ParInfo& par = *Memo->IParList()->getParPointers(i);
    // The record must exist before the object can be stored. The pointer is kept as it is, and
    // nothing here frees it.
    SetParExtras(par);
    par.ParExtra->pObject = o;
}

// Returns the index of the new string. After "a" the break goes in front, giving paragraph 1.
// After "a" and a break, the string fills the empty last paragraph, also 1, and a new break
// follows so the text still ends with one.
int32_t TVelaParaStrings::Add(const UnicodeString& s) {
    const int32_t last = Memo->ParagraphCount() - 1;
    if (!LastParEmpty(*Memo)) {
        Memo->SetSelStart(Memo->CharCount());
        Memo->SetSelText(u"\r\n" + s);
        return last + 1;
    }
    Memo->SetSelStart(Memo->CharCount());
    Memo->SetSelText(s + u"\r\n");
    return last;
}

// Before an existing paragraph the string brings its own break after it; at or past the end the
// break must come first, to close the last paragraph.
void TVelaParaStrings::Insert(int32_t i, const UnicodeString& s) {
    if (i < 0) throw tk::ERangeError();
    if (i < Memo->ParagraphCount()) {
        Memo->SetSelStart(Memo->getParsOffset(i));
        Memo->SetSelText(s + u"\r\n");
    } else {
        Memo->SetSelStart(Memo->CharCount());
        Memo->SetSelText(u"\r\n" + s);
    }
}

void TVelaParaStrings::Delete(int32_t i) {
    const ParInfo& par = *Memo->IParList()->getParPointers(i);
    const int32_t a = par.StartOffset;
    // The 2 is the paragraph's break, which the last paragraph lacks: deleting "b" from "a",
    // break, "b" selects 3 to 4 and not to 6.
    const int32_t b = std::min(a + GetParLength(par) + 2, Memo->CharCount());
    Select(*Memo, a, b);
    Memo->ClearSelection();
}

// ---- display lines ----

namespace {

// The text range of true line i.
void LineRange(TVelaMemo& m, int32_t i, int32_t& a, int32_t& b, bool& endsPar) {
    (void)m.getLineString(i); // lays the line out first when needed
    TVelaNavigator nav(&m);
    nav.SetTrueLineNumber(i);
    const LineInfo li = nav.NavLines().GetItem(nav.ParLine());
    const ParInfo& par = *nav.Par();
    // Line positions count from the paragraph's start: a line from 20 to 35 in a paragraph at
    // offset 100 is the range 120 to 135.
    a = par.StartOffset + li.Start;
    b = par.StartOffset + li.Stop;
    // True for a paragraph's last line, the one followed by a real break; other lines end just by
    // wrapping.
    endsPar = li.Stop >= GetParLength(par);
}

} // namespace

UnicodeString TVelaLinesStrings::Get(int32_t i) {
    return Memo->getLineString(i);
}

int32_t TVelaLinesStrings::GetCount() {
    TParagraphsList& pars = *Memo->IParList();
    const ParInfo& last = *pars.Par(pars.Count() - 1);
    TLinesList lines;
    lines.LLPar = const_cast<ParInfo*>(&last);
    const LineInfo li = lines.GetItem(lines.Count() - 1);
    // Leaves out a last line without characters, in step with the paragraph view.
    return pars.fTrueLineCount - (li.Stop == li.Start ? 1 : 0);
}

// Replaces the line's characters and leaves a break after them in place. With word wrap the new
// text can flow into neighbouring lines, so it need not remain exactly line i.
void TVelaLinesStrings::Put(int32_t i, const UnicodeString& s) {
    if (i < 0 || i >= Memo->LineCount()) return;
    int32_t a = 0, b = 0;
    bool endsPar = false;
    LineRange(*Memo, i, a, b, endsPar);
    Select(*Memo, a, b);
    Memo->SetSelText(s);
    Memo->ScrollInView();
}

// The added string starts a paragraph; its line is known once the caret has brought the text up to
// the end into view (which lays it out): with word wrap it need not be the count taken before.
int32_t TVelaLinesStrings::Add(const UnicodeString& s) {
    // The paragraph index is kept rather than a line number, because it stays valid while layout
    // changes the lines.
    const int32_t par = TVelaParaStrings(Memo).Add(s);
    Memo->SetSelStart(Memo->CharCount());
    Memo->ScrollInView();
    TVelaNavigator nav(Memo);
    nav.SetPos(Memo->getParsOffset(par));
    return nav.TrueLineNumber();
}

// In front of a wrapped line the added break splits its paragraph at that point. An index equal to
// the line count appends, and others out of range are ignored, unlike the paragraph view, which
// throws for negative ones.
void TVelaLinesStrings::Insert(int32_t i, const UnicodeString& s) {
    const int32_t lines = Memo->LineCount();
    if (i < 0 || i > lines) return;
    if (i < lines) {
        int32_t a = 0, b = 0;
        bool endsPar = false;
        LineRange(*Memo, i, a, b, endsPar);
        Memo->SetSelStart(a);
        Memo->SetSelText(s + u"\r\n");
    } else {
        Memo->SetSelStart(Memo->CharCount());
        Memo->SetSelText(u"\r\n" + s);
    }
    Memo->ScrollInView();
}

void TVelaLinesStrings::Delete(int32_t i) {
    if (i < 0 || i >= GetCount()) return;
    int32_t a = 0, b = 0;
    bool endsPar = false;
    LineRange(*Memo, i, a, b, endsPar);
    // A break is removed just where the line has one, limited to the text's end. Deleting a
    // wrapped line takes its characters and joins the text around it.
    if (endsPar) b = std::min(b + 2, Memo->CharCount());
    Select(*Memo, a, b);
    Memo->ClearSelection();
    Memo->ScrollInView();
}

} // namespace vela
