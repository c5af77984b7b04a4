// HTML export: one output line per paragraph, inline tags for the style elements and colours, entities
// for the characters HTML reserves, anchors for URL runs, and the CF_HTML clipboard text.
#include "VelaMemo/export/ExportOutput.h"
#include "VelaMemo/export/VelaToFormat.h"

#include "VelaMemo/toolkit/graphics/Graphics.h"
#include "VelaMemo/toolkit/rtl/Properties.h"

#include <array>
#include <climits>
#include <cstdio>

namespace vela {

using exporting::Put;
using exporting::PutInt;
using tk::clNone;
using tk::TColor;

namespace {

constexpr int32_t kNoBoundary = INT32_MAX;
constexpr uint8_t kHighlightBit = 1 << vfsHighlight;
constexpr uint8_t kAltFontBit = 1 << vfsAltFont;

// The ASCII characters that end a run of text copied as it is: those HTML reserves, the blank (two in
// a row keep their width as &nbsp;) and the control characters.
constexpr auto kSpecial = [] {
    std::array<bool, 0x80> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = true;
    for (char c : {' ', '&', '<', '>'}) t[static_cast<unsigned char>(c)] = true;
    return t;
}();

// "#RRGGBB" of a colour (system colours resolved); nothing for clNone.
void PutColor(std::u16string& line, TColor c) {
    if (c == clNone) return;
    static const char kHex[] = "0123456789ABCDEF";
    const tk::COLORREF rgb = tk::ColorToRGB(c);
    const uint8_t parts[3] = {tk::GetRValue(rgb), tk::GetGValue(rgb), tk::GetBValue(rgb)};
    line.push_back(u'#');
    for (uint8_t v : parts) {
        line.push_back(static_cast<char16_t>(kHex[v >> 4]));
        line.push_back(static_cast<char16_t>(kHex[v & 15]));
    }
}

// Points from 1 up, pixels (negated) below.
void PutSize(std::u16string& line, int32_t size) {
    Put(line, "font-size: ");
    if (size >= 1) {
        PutInt(line, size);
        Put(line, "pt");
    } else {
        PutInt(line, -int64_t(size));
        Put(line, "px");
    }
}

// Text inside an attribute value or an element: the characters HTML reserves as entities.
void EscapeInto(std::u16string& line, const char16_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        switch (p[i]) {
        case u'&':
            Put(line, "&amp;");
            break;
        case u'<':
            Put(line, "&lt;");
            break;
        case u'>':
            Put(line, "&gt;");
            break;
        case u'"':
            Put(line, "&quot;");
            break;
        default:
            line.push_back(p[i]);
        }
    }
}
void EscapeInto(std::u16string& line, const UnicodeString& s) {
    EscapeInto(line, s.data(), s.size());
}

// Ordinary text, copied as it is: every unit but those HTML reserves, the control characters and a
// blank followed by a blank (a single blank stays in the run; the first of two becomes &nbsp;).
struct THtmlRule {
    static constexpr size_t kAhead = 1;
    exporting::TLanes8 Block(const char16_t* p) const {
        const exporting::TUnits8 c = exporting::LoadUnits8(p), next = exporting::LoadUnits8(p + 1);
        return (c < 0x20) | (c == uint16_t(u'&')) | (c == uint16_t(u'<')) | (c == uint16_t(u'>')) |
               ((c == uint16_t(u' ')) & (next == uint16_t(u' ')));
    }
    bool Unit(const char16_t* p, size_t readable) const {
        const char16_t c = *p;
        return c < 0x80 && kSpecial[c] && (c != u' ' || (readable > 1 && p[1] == u' '));
    }
};

// A run of &nbsp; entities to take pieces from.
constexpr std::string_view kBlanks = "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;"
                                     "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;";
constexpr size_t kBlankBytes = 6;

// The FONT tag of a font: face, then a STYLE attribute only when the text colour is set.
std::u16string FontTag(const tk::TFont& font) {
    std::u16string tag;
    Put(tag, "<FONT ");
    if (!font.Name().empty()) {
        Put(tag, " FACE=\"");
        EscapeInto(tag, font.Name());
        Put(tag, "\"");
    }
    if (font.Color() != clNone) {
        Put(tag, " STYLE=\"color: ");
        PutColor(tag, font.Color());
        if (font.Size() != 0) {
            Put(tag, "; ");
            PutSize(tag, font.Size());
        }
        Put(tag, "\"");
    }
    Put(tag, ">");
    return tag;
}

// The scheme a URL run's target gets, by its context's offset from UrlContextLow.
const char* UrlScheme(int32_t offset) {
    switch (offset) {
    case 1:
        return "http://";
    case 3:
        return "mailto:";
    case 7:
        return "ftp://";
    case 9:
        return "gopher://";
    default:
        return "";
    }
}

// The opening tags of highlighted runs by text and background colour, built once per colour pair.
class THighlightTags {
public:
    const std::string& Tag(TColor fg, TColor bg) {
        const uint64_t key = (uint64_t(uint32_t(fg)) << 32) | uint32_t(bg);
        Slot& s = fSlots[((key * 0x9E3779B97F4A7C15ull) >> 58) & (kSlots - 1)];
        if (!s.used || s.key != key) {
            std::u16string tag;
            Put(tag, "<FONT STYLE=\"");
            if (fg != clNone) {
                Put(tag, "color: ");
                PutColor(tag, fg);
            }
            if (bg != clNone) {
                if (fg != clNone) Put(tag, "; ");
                Put(tag, "background-color: ");
                PutColor(tag, bg);
            }
            Put(tag, "\">");
            s.tag.assign(tag.begin(), tag.end()); // ASCII only
            s.key = key;
            s.used = true;
        }
        return s.tag;
    }
    void Clear() {
        for (Slot& s : fSlots) s.used = false;
    }

private:
    static constexpr size_t kSlots = 64;
    struct Slot {
        uint64_t key = 0;
        bool used = false;
        std::string tag;
    };
    Slot fSlots[kSlots];
};

// The opening tags of the style elements below the alternate font, in ascending order (the highlight
// with its colours), as a change from no open tag writes them; built once per set and colour pair.
class TOpeningTags {
public:
    const std::string& Tags(uint8_t styles, TColor fg, TColor bg, THighlightTags& highlight) {
        static constexpr std::string_view kSimple[] = {"<B>", "<I>", "<U>", "<S>"};
        const uint64_t colours = (uint64_t(uint32_t(fg)) << 32) | uint32_t(bg);
        const uint64_t hash = (colours ^ (uint64_t(styles) << 56)) * 0x9E3779B97F4A7C15ull;
        Slot& s = fSlots[(hash >> 58) & (kSlots - 1)];
        if (!s.used || s.colours != colours || s.styles != styles) {
            s.tags.clear();
            for (int bit = 0; bit < 4; ++bit)
                if (styles & (1 << bit)) s.tags += kSimple[bit];
            if (styles & kHighlightBit) s.tags += highlight.Tag(fg, bg);
            s.colours = colours;
            s.styles = styles;
            s.used = true;
        }
        return s.tags;
    }
    void Clear() {
        for (Slot& s : fSlots) s.used = false;
    }

private:
    static constexpr size_t kSlots = 64;
    struct Slot {
        uint64_t colours = 0;
        uint8_t styles = 0;
        bool used = false;
        std::string tags;
    };
    Slot fSlots[kSlots];
};

// The closing tags of the elements in a set opened in ascending order: innermost first.
const std::array<std::string, 64>& ClosingTags() {
    static const std::array<std::string, 64> table = [] {
        static constexpr std::string_view kClose[] = {"</B>", "</I>", "</U>", "</S>", "</FONT>", "</FONT>"};
        std::array<std::string, 64> t;
        for (int set = 0; set < 64; ++set)
            for (int bit = 5; bit >= 0; --bit)
                if (set & (1 << bit)) t[set] += kClose[bit];
        return t;
    }();
    return table;
}

// The writer of one export: the stack of open tags, the colours last written and the tags built for
// the control's colours and fonts; it writes through a sink (ExportOutput.h).
template <class Sink> class THtmlWriter {
public:
    THtmlWriter(TVelaToHTML& owner, TVelaMemo& memo, Sink& out)
        : fOwner(owner), fMemo(memo), fOut(out), fDyn(owner.DynFormat()) {
        TakeSettings();
    }

    // paragraphDone answers whether a progress handler ran (it may have changed the control).
    void Export(TVelaNavigator& StartNav, TVelaNavigator& StopNav, bool whole,
                const std::function<bool()>& paragraphDone);

private:
    // The options, the control's highlight colours and alternate font, as the tags need them.
    void TakeSettings();
    // Closes and opens tags so that the open ones match static style S and record R.
    [[gnu::always_inline]] void TagChange(TVelaFontStyles S, const DynInfoRec& R);
    // The change where static styles stay open or the open tags were not opened from none.
    [[gnu::noinline]] void TagChangeNested(TVelaFontStyles S, uint8_t D, TColor fg, TColor bg);
    void OpenTag(int bit, TColor fg, TColor bg);
    // Writes line followed by CR LF.
    void WriteLine(const std::u16string& line) {
        fOut.Text(line);
        fOut.EndLine();
    }
    void PutEscaped(const char16_t* p, size_t n);
    // The anchor of a URL run starting at pos; answers false when R is no URL record.
    bool UrlStep(ParInfo& par, int32_t& pos, int32_t& j, int32_t n, int32_t& b, DynInfoRec& R) {
        return fUrls && R.Context >= UrlContextLow && R.Context <= UrlContextHigh &&
               (WriteUrl(par, pos, j, n, b, R), true);
    }
    void WriteUrl(ParInfo& par, int32_t& pos, int32_t& j, int32_t n, int32_t& b, DynInfoRec& R);

    TVelaToHTML& fOwner;
    TVelaMemo& fMemo;
    Sink& fOut;
    const bool fDyn;
    bool fUrls = true;
    // The open tags: level k holds the elements open from level 0 up to k; each level opened one.
    uint8_t fLevels[6] = {};
    int fTop = -1;
    // While fAscending, the open elements are exactly fOpen, opened in ascending order from none, and
    // fLevels is not kept.
    bool fAscending = true;
    uint8_t fOpen = 0;
    const std::array<std::string, 64>& fClosing = ClosingTags();
    TOpeningTags fOpenings;
    TColor fLastFg = clNone, fLastBg = clNone;
    TColor fHighlightFg = clNone, fHighlightBg = clNone;
    std::u16string fAltFontTag;
    THighlightTags fHighlightTags;
};

template <class Sink> void THtmlWriter<Sink>::TakeSettings() {
    fUrls = fOwner.UrlsAsATags();
    fHighlightFg = fMemo.HighlightColor();
    fHighlightBg = fMemo.HighlightBackgnd();
    fAltFontTag.clear();
    Put(fAltFontTag, "<FONT FACE=\"");
    EscapeInto(fAltFontTag, fMemo.AltFont().Name());
    Put(fAltFontTag, "\" STYLE=\"");
    PutSize(fAltFontTag, fMemo.AltFont().Size());
    Put(fAltFontTag, "\">");
    fHighlightTags.Clear();
    fOpenings.Clear();
}

template <class Sink> void THtmlWriter<Sink>::PutEscaped(const char16_t* p, size_t n) {
    size_t from = 0;
    for (size_t i = 0; i < n; ++i) {
        std::string_view entity;
        switch (p[i]) {
        case u'&':
            entity = "&amp;";
            break;
        case u'<':
            entity = "&lt;";
            break;
        case u'>':
            entity = "&gt;";
            break;
        case u'"':
            entity = "&quot;";
            break;
        default:
            continue;
        }
        if (i > from) fOut.Text(p + from, i - from);
        fOut.Lit(entity);
        from = i + 1;
    }
    if (n > from) fOut.Text(p + from, n - from);
}

template <class Sink> void THtmlWriter<Sink>::OpenTag(int bit, TColor fg, TColor bg) {
    static constexpr std::string_view kSimple[] = {"<B>", "<I>", "<U>", "<S>"};
    if (bit < 4) return fOut.Lit(kSimple[bit]);
    if (bit == vfsHighlight) return fOut.Lit(fHighlightTags.Tag(fg, bg));
    fOut.Text(fAltFontTag);
}

template <class Sink>
[[gnu::always_inline]] inline void THtmlWriter<Sink>::TagChange(TVelaFontStyles S, const DynInfoRec& R) {
    uint8_t D = S;
    bool fgValid = false, bgValid = false;
    const int32_t rFg = R.Foregnd, rBg = R.Backgnd;
    if (fDyn && (R.DynStyle & vmdsActive)) {
        D = R.DynStyle & 0x3F;
        fgValid = rFg != -1 && rFg != clNone;
        bgValid = rBg != -1 && rBg != clNone;
    }
    TColor fg = clNone, bg = clNone;
    if (fgValid) {
        fg = rFg;
        D |= kHighlightBit;
    } else if (S & kHighlightBit) {
        fg = fHighlightFg;
    }
    if (bgValid) {
        bg = rBg;
        D |= kHighlightBit;
    } else if (S & kHighlightBit) {
        bg = fHighlightBg;
    }

    // Every open tag that is no static style closes: dynamic tags reopen at every change. Without
    // static styles that is every open tag, and the tags of D open anew.
    if (S == 0 && fAscending) {
        // Nothing is written when nothing changes: a surrogate pair cut by such a boundary stays whole.
        if (fOpen) fOut.Lit(fClosing[fOpen]);
        if (D & (kAltFontBit - 1)) fOut.Lit(fOpenings.Tags(D & (kAltFontBit - 1), fg, bg, fHighlightTags));
        if (D & kAltFontBit) fOut.Text(fAltFontTag);
        fOpen = D;
        fLastFg = fg;
        fLastBg = bg;
        return;
    }
    TagChangeNested(S, D, fg, bg);
}

template <class Sink>
void THtmlWriter<Sink>::TagChangeNested(TVelaFontStyles S, uint8_t D, TColor fg, TColor bg) {
    if (fAscending) {
        // The levels of the open elements, as the ascending opening made them.
        fTop = -1;
        uint8_t open = 0;
        for (int bit = 0; bit <= 5; ++bit)
            if (fOpen & (1 << bit)) fLevels[++fTop] = open |= uint8_t(1 << bit);
        fAscending = false;
    }
    uint8_t T = fTop >= 0 ? fLevels[fTop] : 0;
    uint8_t C = T & ~S;
    if ((T & kHighlightBit) && (fg != fLastFg || bg != fLastBg)) C |= kHighlightBit;
    int i = fTop;
    while (T & C) {
        --i;
        T = i >= 0 ? fLevels[i] : 0;
    }
    // Every level above i closes, innermost first (each level opened one tag), so the tags nest.
    static constexpr std::string_view kClose[] = {"</B>", "</I>", "</U>", "</S>", "</FONT>", "</FONT>"};
    for (int level = fTop; level > i; --level) {
        const uint8_t opened = fLevels[level] & ~(level > 0 ? fLevels[level - 1] : 0);
        for (int bit = 5; bit >= 0; --bit)
            if (opened & (1 << bit)) fOut.Lit(kClose[bit]);
    }

    if (i < 0) {
        // Opened from none: ascending again.
        fAscending = true;
        fOpen = D;
    }
    for (int bit = 0; bit <= 5; ++bit) {
        const uint8_t m = static_cast<uint8_t>(1 << bit);
        if ((D & m) && !(T & m)) {
            T |= m;
            fLevels[++i] = T;
            OpenTag(bit, fg, bg);
        }
    }
    fTop = i;
    fLastFg = fg;
    fLastBg = bg;
}

template <class Sink>
void THtmlWriter<Sink>::WriteUrl(ParInfo& par, int32_t& pos, int32_t& j, int32_t n, int32_t& b,
                                 DynInfoRec& R) {
    const int32_t context = R.Context;
    const TDynInfoArray& dyns = GetDynArray(par);
    const int32_t len = GetParLength(par);
    int32_t urlEnd;
    ++j;
    if (j > static_cast<int32_t>(dyns.size())) {
        urlEnd = len;
        R.DynStyle = 0;
    } else {
        R = dyns[j - 1];
        urlEnd = std::min<int32_t>(R.DynOffset, len);
    }
    const char16_t* url = par.ParText + pos;
    const size_t urlLen = size_t(std::max(0, urlEnd - pos));
    // The run's characters are escaped in both copies, so no text can leave the attribute or the tag.
    fOut.Lit("<A href=\"");
    fOut.Lit(UrlScheme(context - UrlContextLow));
    PutEscaped(url, urlLen);
    fOut.Lit("\">");
    PutEscaped(url, urlLen);
    fOut.Lit("</A>");
    pos = std::max(pos, urlEnd);
    b = j < n ? +dyns[j].DynOffset : kNoBoundary;
}

template <class Sink>
void THtmlWriter<Sink>::Export(TVelaNavigator& StartNav, TVelaNavigator& StopNav, bool whole,
                               const std::function<bool()>& paragraphDone) {
    const bool staticFormat = fMemo.StaticFormat();
    std::u16string line;
    if (whole) {
        if (!fOwner.DocType().empty()) {
            Put(line, "<!DOCTYPE HTML PUBLIC \"");
            EscapeInto(line, fOwner.DocType());
            Put(line, "\">");
            WriteLine(line);
            line.clear();
        }
        if (fOwner.HeadTag()) {
            WriteLine(u"<HTML>");
            WriteLine(u"<HEAD>");
        }
        if (!fOwner.Title().empty()) {
            Put(line, "<TITLE>");
            EscapeInto(line, fOwner.Title());
            Put(line, "</TITLE>");
            WriteLine(line);
            line.clear();
        }
        if (fOwner.HeadTag()) WriteLine(u"</HEAD>");
    }
    tk::TFont& font = *fMemo.Font();
    if (fOwner.BodyTag()) {
        Put(line, "<BODY BGCOLOR=");
        PutColor(line, fMemo.Color());
        Put(line, " TEXT=");
        PutColor(line, font.Color());
        Put(line, ">");
        WriteLine(line);
        line.clear();
    }
    if (fOwner.BaseFont()) {
        Put(line, "<BASEFONT ");
        line.append(FontTag(font).substr(5));
        WriteLine(line);
        line.clear();
    }
    Put(line, "<DIV ALIGN=");
    Put(line, fMemo.Alignment() == tk::taRightJustify ? "RIGHT"
              : fMemo.Alignment() == tk::taCenter     ? "CENTER"
                                                      : "LEFT");
    Put(line, ">");
    WriteLine(line);
    const bool fontFrame = !fOwner.BaseFont() && fOwner.ForceFont();
    if (fontFrame) WriteLine(FontTag(font));

    TVelaFontStyles S = StartNav.Style();
    DynInfoRec R = fDyn ? StartNav.GetDynInfo() : DefaultDynInfo;
    if (!fDyn) R.DynStyle = 0;
    TagChange(S, R);

    TParagraphsList& list = *fMemo.IParList();
    const int32_t firstPar = StartNav.ParNumber(), lastPar = StopNav.ParNumber();
    const int32_t tabStops = std::max(0, fMemo.TabStops());
    for (int32_t p = firstPar; p <= lastPar; ++p) {
        ParInfo& par = *list.Par(p);
        const char16_t* text = par.ParText;
        const int32_t len = GetParLength(par);
        const TDynInfoArray& dyns = GetDynArray(par);
        int32_t pos = 0, j = 0, end = len, n = static_cast<int32_t>(dyns.size());
        if (p == firstPar) {
            pos = std::min(StartNav.ParOffset(), len);
            j = StartNav.DynNb();
        }
        if (p == lastPar) {
            end = std::min(StopNav.ParOffset(), len);
            n = StopNav.DynNb();
        }
        int32_t b = fDyn && j < n ? +dyns[j].DynOffset : kNoBoundary;
        if (b <= pos) {
            ++j;
            while (j < n && dyns[j].DynOffset == 0) ++j;
            R = dyns[j - 1];
            b = j < n ? +dyns[j].DynOffset : kNoBoundary;
            if (!UrlStep(par, pos, j, n, b, R)) TagChange(S, R);
        }
        while (pos < end) {
            // Ordinary characters are written as one run up to the next special one or boundary.
            const int32_t stopAt = std::min(end, b);
            if (pos < stopAt)
                pos +=
                    int32_t(fOut.Ordinary(text + pos, size_t(stopAt - pos), size_t(len - pos), THtmlRule{}));
            bool change = false;
            if (pos < stopAt) {
                const char16_t c = text[pos];
                if (c >= 0x80) {
                    // Ordinary too, left to the sink's encoding: the units beyond ASCII in a row.
                    int32_t k = pos + 1;
                    while (k < stopAt && text[k] >= 0x80) ++k;
                    fOut.Text(text + pos, size_t(k - pos));
                    pos = k;
                } else if (staticFormat && IsStyleCode(c)) {
                    while (pos < end && IsStyleCode(text[pos])) XORStyleCode(S, text[pos++]);
                    change = true;
                } else if (c == u' ') {
                    // Every blank followed by a blank keeps its width; the last of the row stays one.
                    int32_t k = pos + 1;
                    while (k < stopAt && k + 1 < len && text[k] == u' ' && text[k + 1] == u' ') ++k;
                    for (size_t blanks = size_t(k - pos); blanks;) {
                        const size_t part = std::min(blanks, kBlanks.size() / kBlankBytes);
                        fOut.Lit(kBlanks.substr(0, part * kBlankBytes));
                        blanks -= part;
                    }
                    pos = k;
                } else {
                    switch (c) {
                    case u'\t':
                        for (int32_t k = 0; k < tabStops; ++k) fOut.Lit("&nbsp;");
                        break;
                    case u'&':
                        fOut.Lit("&amp;");
                        break;
                    case u'<':
                        fOut.Lit("&lt;");
                        break;
                    case u'>':
                        fOut.Lit("&gt;");
                        break;
                    // A page break has no place in a page; other control characters (style codes left
                    // uninterpreted, NUL) are no HTML text and show as the replacement character.
                    case u'\f':
                        break;
                    default:
                        fOut.Unit(0xFFFD);
                    }
                    ++pos;
                }
            }
            if (pos >= b) {
                while (j < n && dyns[j].DynOffset <= pos) ++j;
                R = dyns[j - 1];
                b = j < n ? +dyns[j].DynOffset : kNoBoundary;
                change = true;
            }
            if (change && !UrlStep(par, pos, j, n, b, R)) TagChange(S, R);
        }
        fOut.Lit("<BR>");
        fOut.EndLine();
        if (paragraphDone()) TakeSettings();
    }

    R = DefaultDynInfo;
    R.DynStyle = 0;
    fLastFg = fLastBg = clNone;
    TagChange(0, R);
    if (fontFrame) {
        fOut.Lit("</FONT>");
        fOut.EndLine();
    }
    fOut.EndLine();
    WriteLine(u"</DIV>");
    if (whole) {
        if (fOwner.BodyTag()) WriteLine(u"</BODY>");
        if (fOwner.HeadTag()) WriteLine(u"</HTML>");
    }
}

} // namespace

TVelaToHTML::TVelaToHTML(tk::TComponent* AOwner) : TVelaToFormattedText(AOwner) {}

tk::UINT TVelaToHTML::ClipboardFormat() {
    static const tk::UINT format = tk::RegisterClipboardFormatW(u"HTML Format");
    return format;
}

void TVelaToHTML::getFormattedText(TVelaNavigator& StartNav, TVelaNavigator& StopNav, tk::TStream* Stream,
                                   tk::TStringList* List) {
    BeginExport(StartNav, StopNav);
    const bool whole = StartNav.Pos() == 0 && StopNav.Pos() == fVelaMemo->CharCount();
    exporting::WithSink(Stream, List, fUTF8 ? exporting::TLineBytes::Utf8 : exporting::TLineBytes::Utf16LE,
                        [&](auto& sink) {
                            THtmlWriter writer(*this, *fVelaMemo, sink);
                            writer.Export(StartNav, StopNav, whole, [this] { return ParagraphDone(); });
                        });
}

void TVelaToHTML::FormatForClipboard(std::string& Data) {
    static const char kP1[] = "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">";
    static const char kP2[] = "<html><head><META http-equiv=Content-Type content=\"text/html; "
                              "charset=utf-8\"></head><body><!--StartFragment-->";
    static const char kP3[] = "<!--EndFragment--></body></html>";
    const UnicodeString selection = Selection();
    std::string fragment;
    exporting::AppendUtf8(fragment, selection.data(), selection.size());
    // The header's own length: the version line and four labelled numbers of eight digits.
    const size_t startHtml = 97;
    const size_t startFragment = startHtml + (sizeof kP1 - 1) + (sizeof kP2 - 1);
    const size_t endFragment = startFragment + fragment.size();
    const size_t endHtml = endFragment + (sizeof kP3 - 1);
    char header[160];
    std::snprintf(
        header, sizeof header,
        "Version:1.0\r\nStartHTML:%.8zu\r\nEndHTML:%.8zu\r\nStartFragment:%.8zu\r\nEndFragment:%.8zu\r\n",
        startHtml, endHtml, startFragment, endFragment);
    Data = header;
    Data += kP1;
    Data += kP2;
    Data += fragment;
    Data += kP3;
}

const tk::TPropertyTable* TVelaToHTML::PublishedProperties() const {
    static const tk::TPropertyTable table{
        TVelaToFormattedText::PublishedProperties(),
        {
            tk::Property(u"BaseFont", &TVelaToHTML::BaseFont, &TVelaToHTML::SetBaseFont, true),
            tk::Property(u"BodyTag", &TVelaToHTML::BodyTag, &TVelaToHTML::SetBodyTag, true),
            tk::Property(u"ForceFont", &TVelaToHTML::ForceFont, &TVelaToHTML::SetForceFont, false),
            tk::Property(u"HeadTag", &TVelaToHTML::HeadTag, &TVelaToHTML::SetHeadTag, true),
            tk::StoredProperty(u"DocType", &TVelaToHTML::DocType, &TVelaToHTML::SetDocType),
            tk::StoredProperty(u"Title", &TVelaToHTML::Title, &TVelaToHTML::SetTitle),
            tk::Property(u"UrlsAsATags", &TVelaToHTML::UrlsAsATags, &TVelaToHTML::SetUrlsAsATags, true),
        }};
    return &table;
}

} // namespace vela
