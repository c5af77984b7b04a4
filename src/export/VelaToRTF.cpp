// RTF export: a header with the font and colour tables, one paragraph-format group, then one output
// line per paragraph with character-format control words at every style change.
#include "VelaMemo/export/ExportOutput.h"
#include "VelaMemo/export/VelaToFormat.h"

#include "VelaMemo/toolkit/graphics/Graphics.h"

#include <climits>
#include <cmath>
#include <cstdlib>

namespace vela {

using exporting::Put;
using exporting::PutInt;
using tk::TColor;

namespace {

constexpr int32_t kNoBoundary = INT32_MAX;

// The colour table: the control's four colours first, then the attribute colours of the range.
class TColorList {
public:
    void Add(TColor c) { fColors.push_back(c); }
    void AddAbsent(TColor c) {
        if (IndexOf(c) < 0) fColors.push_back(c);
    }
    int32_t IndexOf(TColor c) const {
        for (size_t i = 0; i < fColors.size(); ++i)
            if (fColors[i] == c) return static_cast<int32_t>(i);
        return -1;
    }
    // "\redR\greenG\blueB;" for every colour, in order.
    void PutTable(std::u16string& line) const {
        for (TColor c : fColors) {
            // -1 (no colour) has no RGB value of its own; its bytes are taken as they are.
            const tk::COLORREF rgb = c == -1 ? 0xFFFFFFu : tk::ColorToRGB(c);
            Put(line, "\\red");
            PutInt(line, rgb & 0xFF);
            Put(line, "\\green");
            PutInt(line, (rgb >> 8) & 0xFF);
            Put(line, "\\blue");
            PutInt(line, (rgb >> 16) & 0xFF);
            Put(line, ";");
        }
    }

private:
    std::vector<TColor> fColors;
};

bool ReservedInRtf(char16_t c) {
    return c == u'\\' || c == u'{' || c == u'}';
}

// A font name in the font table: reserved characters escaped, and no ";", which ends the entry.
void PutFontName(std::u16string& line, const UnicodeString& name) {
    for (char16_t c : name) {
        if (c == u';') continue;
        if (ReservedInRtf(c)) line.push_back(u'\\');
        line.push_back(c);
    }
}

class TRtfWriter {
public:
    TRtfWriter(TVelaToRTF& owner, TVelaMemo& memo, exporting::TLineOutput& out)
        : fOwner(owner), fMemo(memo), fOut(out), fDyn(owner.DynFormat()) {}
    void Export(TVelaNavigator& StartNav, TVelaNavigator& StopNav,
                const std::function<void()>& paragraphDone);

private:
    void BuildColors(TVelaNavigator& StartNav, TVelaNavigator& StopNav);
    // The character format of static style s and record r.
    void FormatString(TVelaFontStyles s, const DynInfoRec& r, std::u16string& f) const;
    void WriteLine() {
        fOut.WriteLine(fLine);
        fLine.clear();
    }

    TVelaToRTF& fOwner;
    TVelaMemo& fMemo;
    exporting::TLineOutput& fOut;
    const bool fDyn;
    TColorList fColors;
    std::u16string fLine;
};

void TRtfWriter::BuildColors(TVelaNavigator& StartNav, TVelaNavigator& StopNav) {
    fColors.Add(fMemo.Font()->Color());
    fColors.Add(fMemo.HighlightColor());
    fColors.Add(fMemo.Color());
    fColors.Add(fMemo.HighlightBackgnd());
    if (!fDyn) return;
    auto take = [&](const DynInfoRec& r) {
        const int32_t bg = r.Backgnd, fg = r.Foregnd;
        if (!(r.DynStyle & vmdsActive) || (bg == 0 && fg == 0)) return;
        if (bg != tk::clNone) fColors.AddAbsent(bg);
        if (fg != tk::clNone) fColors.AddAbsent(fg);
    };
    // The record in effect at the start, then every record up to the end of the range.
    TVelaNavigator nav(&fMemo);
    nav.SetPos(StartNav.Pos());
    nav.RightOfDyn();
    take(nav.GetDynInfo());
    TParagraphsList& list = *fMemo.IParList();
    const int32_t stopPos = StopNav.Pos();
    int32_t j = nav.DynNb();
    for (int32_t p = nav.ParNumber(); p <= StopNav.ParNumber(); ++p, j = 0) {
        ParInfo& par = *list.Par(p);
        const TDynInfoArray& dyns = GetDynArray(par);
        const int32_t start = par.StartOffset;
        for (; j < static_cast<int32_t>(dyns.size()); ++j) {
            if (int64_t(start) + dyns[j].DynOffset > stopPos) return;
            take(dyns[j]);
        }
    }
}

void TRtfWriter::FormatString(TVelaFontStyles s, const DynInfoRec& r, std::u16string& f) const {
    f.clear();
    Put(f, "\\plain");
    uint8_t flags = s;
    bool fgValid = false, bgValid = false;
    const int32_t fg = r.Foregnd, bg = r.Backgnd;
    if (fDyn && (r.DynStyle & vmdsActive)) {
        flags = r.DynStyle & 0x3F;
        // clNone is no colour, as on the screen: it takes the control's colours like 0 and -1.
        fgValid = fg != 0 && fg != -1 && fg != tk::clNone;
        bgValid = bg != 0 && bg != -1 && bg != tk::clNone;
    }
    const bool alt = flags & (1 << vfsAltFont);
    Put(f, alt ? "\\f1\\fs" : "\\f0\\fs");
    PutInt(f, 2 * int64_t(std::abs(alt ? fMemo.AltFont().Size() : fMemo.Font()->Size())));
    if (flags & (1 << vfsBold)) Put(f, "\\b");
    if (flags & (1 << vfsItalic)) Put(f, "\\i");
    if (flags & (1 << vfsUnderline)) Put(f, "\\ul");
    if (fgValid || bgValid) {
        Put(f, "\\cf");
        PutInt(f, fgValid ? fColors.IndexOf(fg) : 0);
        if (bgValid) {
            Put(f, "\\highlight");
            PutInt(f, fColors.IndexOf(bg));
        }
    } else if (flags & (1 << vfsHighlight)) {
        Put(f, "\\cf1\\highlight3");
    } else {
        Put(f, "\\cf0");
    }
    f.push_back(u' ');
}

void TRtfWriter::Export(TVelaNavigator& StartNav, TVelaNavigator& StopNav,
                        const std::function<void()>& paragraphDone) {
    Put(fLine, "{\\rtf1\\ansi\\ansicpg");
    PutInt(fLine, tk::GetACP());
    Put(fLine, "\\uc1\\deff0\\deftab720{\\fonttbl{\\f0\\fnil ");
    PutFontName(fLine, fMemo.Font()->Name());
    Put(fLine, ";}{\\f1\\fnil ");
    PutFontName(fLine, fMemo.AltFont().Name());
    Put(fLine, ";}}");
    WriteLine();
    Put(fLine, "{\\colortbl");
    WriteLine();

    BuildColors(StartNav, StopNav);
    fColors.PutTable(fLine);
    Put(fLine, "}");
    if (fMemo.Justified())
        Put(fLine, "\\pard\\qj");
    else
        Put(fLine, fMemo.Alignment() == tk::taRightJustify ? "\\pard\\qr"
                   : fMemo.Alignment() == tk::taCenter     ? "\\pard\\qc"
                                                           : "\\pard\\ql");
    const float leading = fOwner.RTFLeading();
    if (leading > 0) {
        Put(fLine, "\\sl");
        PutInt(fLine, static_cast<int64_t>(std::nearbyint(double(leading) * 1440)));
    } else if (leading < 0) {
        Put(fLine, "\\sl");
        PutInt(fLine, static_cast<int64_t>(std::nearbyint(-double(leading) * 240)));
        Put(fLine, "\\slmult1");
    }
    TVelaFontStyles S = StartNav.Style();
    DynInfoRec r = StartNav.GetDynInfo();
    std::u16string last, format;
    FormatString(S, r, last);
    fLine.append(last);
    WriteLine();

    TParagraphsList& list = *fMemo.IParList();
    const bool staticFormat = fMemo.StaticFormat();
    const int32_t firstPar = StartNav.ParNumber(), lastPar = StopNav.ParNumber();
    for (int32_t p = firstPar; p <= lastPar; ++p) {
        ParInfo& par = *list.Par(p);
        const char16_t* text = par.ParText;
        const int32_t len = GetParLength(par);
        const TDynInfoArray& dyns = GetDynArray(par);
        const int32_t n = static_cast<int32_t>(dyns.size());
        int32_t pos = 0, j = 0, end = len;
        if (p == firstPar) {
            pos = std::min(StartNav.ParOffset(), len);
            j = StartNav.DynNb();
        } else {
            Put(fLine, "\\par ");
        }
        if (p == lastPar) end = std::min(StopNav.ParOffset(), len);
        int32_t b = fDyn && j < n ? +dyns[j].DynOffset : kNoBoundary;
        if (pos == 0 && pos < end && text[0] == u'\f') {
            // A page break starts the paragraph instead of the paragraph mark; the form feed itself
            // is not written.
            fLine.clear();
            Put(fLine, "\\page ");
            pos = 1;
        }
        int32_t pending = pos;
        auto appendRun = [&](int32_t to) {
            if (to > pending) fLine.append(text + pending, size_t(to - pending));
        };
        while (pos < end) {
            // Ordinary characters are passed over as one run up to the next special one or boundary.
            const int32_t stopAt = std::min(end, b);
            while (pos < stopAt && text[pos] >= 0x20 && !ReservedInRtf(text[pos])) ++pos;
            bool change = false;
            if (pos < stopAt) {
                const char16_t c = text[pos];
                if (ReservedInRtf(c)) {
                    appendRun(pos);
                    fLine.push_back(u'\\');
                    fLine.push_back(c);
                    pending = ++pos;
                } else if (staticFormat && IsStyleCode(c)) {
                    appendRun(pos);
                    while (pos < end && IsStyleCode(text[pos])) XORStyleCode(S, text[pos++]);
                    pending = pos;
                    change = true;
                } else if (c < 0x20 && c != u'\t') {
                    // Control characters (NUL would end the document for some readers, uninterpreted
                    // style codes, a form feed inside a paragraph) show as the replacement character.
                    appendRun(pos);
                    fLine.push_back(0xFFFD);
                    pending = ++pos;
                } else {
                    ++pos;
                }
            }
            if (pos >= b) {
                while (j < n && dyns[j].DynOffset <= pos) ++j;
                r = dyns[j - 1];
                b = j < n ? +dyns[j].DynOffset : kNoBoundary;
                change = true;
            }
            if (change) {
                appendRun(pos);
                FormatString(S, r, format);
                if (format != last) {
                    fLine.append(format);
                    last.swap(format);
                }
                pending = pos;
            }
        }
        appendRun(pos);
        WriteLine();
        paragraphDone();
    }
    Put(fLine, "\\par }");
    fLine.push_back(0);
    WriteLine();
}

} // namespace

TVelaToRTF::TVelaToRTF(tk::TComponent* AOwner) : TVelaToFormattedText(AOwner) {
    fRTFLeading = -1.0f;
}

tk::UINT TVelaToRTF::ClipboardFormat() {
    static const tk::UINT format = tk::RegisterClipboardFormatW(u"Rich Text Format");
    return format;
}

void TVelaToRTF::getFormattedText(TVelaNavigator& StartNav, TVelaNavigator& StopNav, tk::TStream* Stream,
                                  tk::TStringList* List) {
    BeginExport(StartNav, StopNav);
    exporting::TLineOutput out(Stream, List, exporting::TLineBytes::Rtf);
    TRtfWriter writer(*this, *fVelaMemo, out);
    writer.Export(StartNav, StopNav, [this] { ParagraphDone(); });
    out.Flush();
    if (OnProgress) OnProgress(this);
}

} // namespace vela
