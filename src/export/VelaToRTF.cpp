// RTF export: a header with the font and colour tables, one paragraph-format group, then one output
// line per paragraph with character-format control words at every style change.
#include "VelaMemo/export/ExportOutput.h"
#include "VelaMemo/export/VelaToFormat.h"

#include "VelaMemo/toolkit/graphics/Graphics.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <vector>

namespace vela {

using exporting::Put;
using exporting::PutInt;
using tk::TColor;

namespace {

constexpr int32_t kNoBoundary = INT32_MAX;

// The colour table: the control's four colours first, then the attribute colours of the range.
class TColorList {
public:
    void Add(TColor c) {
        fIndex.emplace(c, static_cast<int32_t>(fColors.size())); // the first entry of a colour counts
        fColors.push_back(c);
    }
    void AddAbsent(TColor c) {
        if (IndexOf(c) < 0) Add(c);
    }
    int32_t IndexOf(TColor c) const {
        // A short table is searched in place; a long one (a highlighter of many colours) by its index.
        if (fColors.size() <= 16) {
            for (size_t i = 0; i < fColors.size(); ++i)
                if (fColors[i] == c) return static_cast<int32_t>(i);
            return -1;
        }
        const auto it = fIndex.find(c);
        return it == fIndex.end() ? -1 : it->second;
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
    std::unordered_map<TColor, int32_t> fIndex;
};

bool ReservedInRtf(char16_t c) {
    return c == u'\\' || c == u'{' || c == u'}';
}

// Ordinary text, copied as it is: every unit but the control characters other than tab and those RTF
// reserves.
struct TRtfRule {
    static constexpr size_t kAhead = 0;
    exporting::TLanes8 Block(const char16_t* p) const {
        const exporting::TUnits8 c = exporting::LoadUnits8(p);
        return ((c < 0x20) & (c != uint16_t(u'\t'))) | (c == uint16_t(u'\\')) | (c == uint16_t(u'{')) |
               (c == uint16_t(u'}'));
    }
    bool Unit(const char16_t* p, size_t) const {
        const char16_t c = *p;
        return (c < 0x20 && c != u'\t') || ReservedInRtf(c);
    }
};

// A font name in the font table: reserved characters escaped, and no ";", which ends the entry.
void PutFontName(std::u16string& line, const UnicodeString& name) {
    for (char16_t c : name) {
        if (c == u';') continue;
        if (ReservedInRtf(c)) line.push_back(u'\\');
        line.push_back(c);
    }
}

// What a character format depends on: the style elements and the valid colours (0 for none, which is
// never a valid one).
struct TFormatKey {
    uint8_t flags = 0;
    TColor fg = 0, bg = 0;
    bool operator==(const TFormatKey&) const = default;
};

template <class Sink> class TRtfWriter {
public:
    TRtfWriter(TVelaToRTF& owner, TVelaMemo& memo, Sink& out)
        : fOwner(owner), fMemo(memo), fOut(out), fDyn(owner.DynFormat()) {}
    // paragraphDone answers whether a progress handler ran (it may have changed the control).
    void Export(TVelaNavigator& StartNav, TVelaNavigator& StopNav,
                const std::function<bool()>& paragraphDone);

private:
    void BuildColors(TVelaNavigator& StartNav, TVelaNavigator& StopNav);
    // The character format of static style s and record r, built once per key.
    // The character format of static style s and record r, built once per key: the number of its text
    // among the distinct ones of this export (the same text has the same number whatever the key).
    int32_t Format(TVelaFontStyles s, const DynInfoRec& r);
    void FormatString(const TFormatKey& key, std::string& f) const;
    void ForgetFormats() {
        for (TFormatSlot& slot : fFormats) slot.used = false;
    }
    void WriteLine(const std::u16string& line) {
        fOut.Text(line);
        fOut.EndLine();
    }

    TVelaToRTF& fOwner;
    TVelaMemo& fMemo;
    Sink& fOut;
    const bool fDyn;
    TColorList fColors;
    struct TFormatSlot {
        TFormatKey key;
        bool used = false;
        int32_t format = 0;
    };
    std::vector<std::string> fFormatTexts;
    std::unordered_map<std::string, int32_t> fFormatNumbers;
    static constexpr size_t kFormatSlots = 64;
    TFormatSlot fFormats[kFormatSlots];
};

template <class Sink> void TRtfWriter<Sink>::BuildColors(TVelaNavigator& StartNav, TVelaNavigator& StopNav) {
    fColors.Add(fMemo.Font()->Color());
    fColors.Add(fMemo.HighlightColor());
    fColors.Add(fMemo.Color());
    fColors.Add(fMemo.HighlightBackgnd());
    if (!fDyn) return;
    // A colour just taken is in the table already: the search is left out for it.
    TColor lastBg = tk::clNone, lastFg = tk::clNone;
    auto take = [&](const DynInfoRec& r) {
        const int32_t bg = r.Backgnd, fg = r.Foregnd;
        if (!(r.DynStyle & vmdsActive) || (bg == 0 && fg == 0)) return;
        if (bg != tk::clNone && bg != lastBg) fColors.AddAbsent(lastBg = bg);
        if (fg != tk::clNone && fg != lastFg) fColors.AddAbsent(lastFg = fg);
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

template <class Sink> int32_t TRtfWriter<Sink>::Format(TVelaFontStyles s, const DynInfoRec& r) {
    TFormatKey key;
    key.flags = s;
    if (fDyn && (r.DynStyle & vmdsActive)) {
        key.flags = r.DynStyle & 0x3F;
        // clNone is no colour, as on the screen: it takes the control's colours like 0 and -1.
        const int32_t fg = r.Foregnd, bg = r.Backgnd;
        if (fg != -1 && fg != tk::clNone) key.fg = fg;
        if (bg != -1 && bg != tk::clNone) key.bg = bg;
    }
    const uint64_t hash =
        ((uint64_t(uint32_t(key.fg)) << 32 | uint32_t(key.bg)) ^ key.flags) * 0x9E3779B97F4A7C15ull;
    TFormatSlot& slot = fFormats[(hash >> 58) & (kFormatSlots - 1)];
    if (!slot.used || !(slot.key == key)) {
        std::string text;
        FormatString(key, text);
        const auto [it, added] = fFormatNumbers.try_emplace(text, int32_t(fFormatTexts.size()));
        if (added) fFormatTexts.push_back(std::move(text));
        slot.format = it->second;
        slot.key = key;
        slot.used = true;
    }
    return slot.format;
}

template <class Sink> void TRtfWriter<Sink>::FormatString(const TFormatKey& key, std::string& f) const {
    f = "\\plain";
    const uint8_t flags = key.flags;
    const bool fgValid = key.fg != 0, bgValid = key.bg != 0;
    const bool alt = flags & (1 << vfsAltFont);
    f += alt ? "\\f1\\fs" : "\\f0\\fs";
    PutInt(f, 2 * int64_t(std::abs(alt ? fMemo.AltFont().Size() : fMemo.Font()->Size())));
    if (flags & (1 << vfsBold)) f += "\\b";
    if (flags & (1 << vfsItalic)) f += "\\i";
    if (flags & (1 << vfsUnderline)) f += "\\ul";
    if (fgValid || bgValid) {
        f += "\\cf";
        PutInt(f, fgValid ? fColors.IndexOf(key.fg) : 0);
        if (bgValid) {
            f += "\\highlight";
            PutInt(f, fColors.IndexOf(key.bg));
        }
    } else if (flags & (1 << vfsHighlight)) {
        f += "\\cf1\\highlight3";
    } else {
        f += "\\cf0";
    }
    f.push_back(' ');
}

template <class Sink>
void TRtfWriter<Sink>::Export(TVelaNavigator& StartNav, TVelaNavigator& StopNav,
                              const std::function<bool()>& paragraphDone) {
    std::u16string line;
    Put(line, "{\\rtf1\\ansi\\ansicpg");
    PutInt(line, tk::GetACP());
    Put(line, "\\uc1\\deff0\\deftab720{\\fonttbl{\\f0\\fnil ");
    PutFontName(line, fMemo.Font()->Name());
    Put(line, ";}{\\f1\\fnil ");
    PutFontName(line, fMemo.AltFont().Name());
    Put(line, ";}}");
    WriteLine(line);
    WriteLine(u"{\\colortbl");

    BuildColors(StartNav, StopNav);
    line.clear();
    fColors.PutTable(line);
    Put(line, "}");
    if (fMemo.Justified())
        Put(line, "\\pard\\qj");
    else
        Put(line, fMemo.Alignment() == tk::taRightJustify ? "\\pard\\qr"
                  : fMemo.Alignment() == tk::taCenter     ? "\\pard\\qc"
                                                          : "\\pard\\ql");
    const float leading = fOwner.RTFLeading();
    if (leading > 0) {
        Put(line, "\\sl");
        PutInt(line, static_cast<int64_t>(std::nearbyint(double(leading) * 1440)));
    } else if (leading < 0) {
        Put(line, "\\sl");
        PutInt(line, static_cast<int64_t>(std::nearbyint(-double(leading) * 240)));
        Put(line, "\\slmult1");
    }
    fOut.Text(line);
    TVelaFontStyles S = StartNav.Style();
    DynInfoRec first = StartNav.GetDynInfo();
    const DynInfoRec* r = &first; // the record in effect
    int32_t last = Format(S, *r);
    fOut.Lit(fFormatTexts[size_t(last)]);
    fOut.EndLine();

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
        }
        if (p == lastPar) end = std::min(StopNav.ParOffset(), len);
        int32_t b = fDyn && j < n ? +dyns[j].DynOffset : kNoBoundary;
        if (pos == 0 && pos < end && text[0] == u'\f') {
            // A page break starts the paragraph instead of the paragraph mark; the form feed itself
            // is not written.
            fOut.Lit("\\page ");
            pos = 1;
        } else if (p != firstPar) {
            fOut.Lit("\\par ");
        }
        while (pos < end) {
            // Ordinary characters are written as one run up to the next special one or boundary.
            const int32_t stopAt = std::min(end, b);
            if (pos < stopAt)
                pos +=
                    int32_t(fOut.Ordinary(text + pos, size_t(stopAt - pos), size_t(len - pos), TRtfRule{}));
            bool change = false;
            if (pos < stopAt) {
                const char16_t c = text[pos];
                if (c >= 0x80) {
                    // Ordinary too, left to the sink's encoding: the units beyond ASCII in a row.
                    int32_t k = pos + 1;
                    while (k < stopAt && text[k] >= 0x80) ++k;
                    fOut.Text(text + pos, size_t(k - pos));
                    pos = k;
                } else if (ReservedInRtf(c)) {
                    const char16_t escaped[2] = {u'\\', c};
                    fOut.Text(escaped, 2);
                    ++pos;
                } else if (staticFormat && IsStyleCode(c)) {
                    while (pos < end && IsStyleCode(text[pos])) XORStyleCode(S, text[pos++]);
                    change = true;
                } else {
                    // Control characters (NUL would end the document for some readers, uninterpreted
                    // style codes, a form feed inside a paragraph) show as the replacement character.
                    fOut.Unit(0xFFFD);
                    ++pos;
                }
            }
            if (pos >= b) {
                while (j < n && dyns[j].DynOffset <= pos) ++j;
                r = &dyns[j - 1];
                b = j < n ? +dyns[j].DynOffset : kNoBoundary;
                change = true;
            }
            if (change) {
                const int32_t format = Format(S, *r);
                if (format != last) {
                    fOut.Lit(fFormatTexts[size_t(format)]);
                    last = format;
                }
            }
        }
        fOut.EndLine();
        if (paragraphDone()) {
            // The handler may have changed the control: the record in effect is kept as it was.
            first = *r;
            r = &first;
            ForgetFormats();
        }
    }
    fOut.Lit("\\par }");
    fOut.Unit(0);
    fOut.EndLine();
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
    exporting::WithSink(Stream, List, exporting::TLineBytes::Rtf, [&](auto& sink) {
        TRtfWriter writer(*this, *fVelaMemo, sink);
        writer.Export(StartNav, StopNav, [this] { return ParagraphDone(); });
    });
    if (OnProgress) OnProgress(this);
}

} // namespace vela
