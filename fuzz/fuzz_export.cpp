// Exporters: any text, with static style codes or dynamic styles (URL runs among them) and a
// highlighter, exported whole and as a selection to HTML and RTF. The HTML is well formed: every tag
// closed in order except the empty ones, no raw '<' or '>' in the text, every '&' an entity, and
// valid UTF-8 when saved as UTF-8. The RTF has balanced groups with nothing after the document,
// colour references inside its colour table, and only ASCII bytes when saved.
#include "FuzzSupport.h"

#include "../tests/export/RtfReader.h"
#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/export/VelaToFormat.h"
#include "VelaMemo/highlighters/CPPHilit.h"
#include "VelaMemo/highlighters/UrlHighlight.h"
#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <cctype>
#include <cstdio>
#include <memory>
#include <vector>

using namespace vela;

namespace {

[[noreturn]] void Bad(const char* what, const std::string& doc, size_t at) {
    std::fprintf(stderr, "malformed export: %s at byte %zu\n%s\n", what, at, doc.c_str());
    __builtin_trap();
}

bool ValidUtf8(const std::string& s) {
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const int n = c < 0x80             ? 0
                      : (c & 0xE0) == 0xC0 ? 1
                      : (c & 0xF0) == 0xE0 ? 2
                      : (c & 0xF8) == 0xF0 ? 3
                                           : -1;
        if (n < 0 || (n == 1 && c < 0xC2) || i + n >= s.size() + (n ? 0 : 1)) return false;
        uint32_t cp = n == 0 ? c : c & (0x3F >> n);
        for (int k = 1; k <= n; ++k) {
            const unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3F);
        }
        if ((n == 2 && cp < 0x800) || (n == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += n + 1;
    }
    return true;
}

// A strict check of the exporter's HTML: tags nest and close in order, the empty ones excepted. A
// fragment (a selection) keeps its BODY start tag without the end tag.
void CheckHtml(const std::string& doc, bool fragment = false) {
    static const char* const empty[] = {"!DOCTYPE", "BR", "BASEFONT", "META", "HR", "IMG"};
    std::vector<std::string> open;
    for (size_t i = 0; i < doc.size(); ++i) {
        const char c = doc[i];
        if (c == '>') Bad("'>' outside a tag", doc, i);
        if (c == '&') {
            size_t j = i + 1;
            if (j < doc.size() && doc[j] == '#') ++j;
            const size_t first = j;
            while (j < doc.size() && std::isalnum(static_cast<unsigned char>(doc[j]))) ++j;
            if (j == first || j >= doc.size() || doc[j] != ';') Bad("'&' that starts no entity", doc, i);
            continue;
        }
        if (c != '<') continue;
        const size_t end = doc.find('>', i);
        if (end == std::string::npos) Bad("tag without its '>'", doc, i);
        std::string tag = doc.substr(i + 1, end - i - 1);
        // Attribute values are quoted or plain, never holding markup.
        if (tag.find('<') != std::string::npos) Bad("'<' inside a tag", doc, i);
        size_t quotes = 0;
        for (char q : tag) quotes += q == '"';
        if (quotes % 2) Bad("unbalanced quotes in a tag", doc, i);
        const bool closing = !tag.empty() && tag[0] == '/';
        std::string name;
        for (size_t k = closing;
             k < tag.size() && (std::isalnum(static_cast<unsigned char>(tag[k])) || tag[k] == '!'); ++k)
            name += static_cast<char>(std::toupper(static_cast<unsigned char>(tag[k])));
        if (name.empty()) Bad("tag without a name", doc, i);
        bool isEmpty = false;
        for (const char* e : empty) isEmpty = isEmpty || name == e;
        if (closing) {
            if (isEmpty || open.empty() || open.back() != name)
                Bad("end tag that closes nothing open", doc, i);
            open.pop_back();
        } else if (!isEmpty) {
            open.push_back(name);
        }
        i = end;
    }
    if (fragment && open.size() == 1 && open[0] == "BODY") open.clear();
    if (!open.empty()) Bad(("<" + open.back() + "> left open").c_str(), doc, doc.size());
}

// Saved bytes are ASCII; the lines as built (a selection's text) keep their characters.
void CheckRtf(const std::string& doc, bool saved) {
    const test::TRtfDocument rtf = test::ReadRtf(doc);
    if (!rtf.balanced) Bad("unbalanced groups", doc, 0);
    if (saved && !rtf.ascii) Bad("a byte beyond ASCII", doc, 0);
    if (rtf.maxColorRef >= rtf.colors) Bad("a colour outside the table", doc, 0);
}

std::string Saved(TVelaToFormattedText& e, bool utf8) {
    tk::TMemoryStream s;
    e.SaveToStream(s, utf8, false);
    return fuzz::Contents(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::TFuzzInput in(data, size);
    const uint8_t setup = in.Byte();
    const uint8_t options = in.Byte();
    TVelaMemo m;
    m.SetUpdateMode(umImmediate);
    m.SetWordWrap(false);
    m.SetStaticFormat(setup & 1);
    std::unique_ptr<TVelaHighlighter> hl;
    if (setup & 2)
        hl = std::make_unique<TCPPHighlighter>(nullptr);
    else if (setup & 4)
        hl = std::make_unique<TURLHighlighter>(nullptr);
    if (hl) m.SetHighlighter(hl.get());
    // Text of any characters: the edit alphabet, or raw 16-bit units (lone surrogates, NUL and all).
    std::u16string text = in.Text(48);
    if (setup & 8) {
        for (int n = in.Byte() % 16; n > 0 && !in.Empty(); --n)
            text.push_back(static_cast<char16_t>(in.Word()));
    }
    m.SetText(text);
    // Dynamic styles, some of them URL runs, with colours.
    for (int n = (setup >> 4) % 4; n > 0 && !in.Empty(); --n) {
        const int32_t len = m.CharCount();
        const int32_t x = in.Below(len + 1), y = in.Below(len + 1);
        const uint8_t style = in.Byte();
        const int32_t context =
            in.Bool() ? UrlContextLow + in.Below(UrlContextHigh - UrlContextLow + 1) : in.Byte();
        m.SetDynStyle(std::min(x, y), std::max(x, y), style & 0x3F, false, context, 0,
                      in.Bool() ? tk::TColor(in.Int() & 0xFFFFFF) : tk::clNone,
                      in.Bool() ? tk::TColor(in.Int() & 0xFFFFFF) : tk::clNone, false);
    }
    const int32_t len = m.CharCount();
    m.SetSelStart(in.Below(len + 1));
    m.SetSelLength(in.Below(len + 1) - m.SelStart());
    m.CheckIntegrity();

    TVelaToHTML html(nullptr);
    html.SetVelaMemo(&m);
    html.SetDynFormat(options & 1);
    html.SetBodyTag(options & 2);
    html.SetHeadTag(options & 4);
    html.SetUrlsAsATags(options & 8);
    html.SetBaseFont(options & 16);
    html.SetForceFont(options & 32);
    const std::string utf8 = Saved(html, true);
    if (!ValidUtf8(utf8)) Bad("invalid UTF-8", utf8, 0);
    CheckHtml(utf8);
    CheckHtml(tk::UnicodeToUtf8(html.Text()));
    const UnicodeString selection = html.Selection();
    CheckHtml(tk::UnicodeToUtf8(selection), true);
    std::string clip;
    html.FormatForClipboard(clip);

    TVelaToRTF rtf(nullptr);
    rtf.SetVelaMemo(&m);
    rtf.SetDynFormat(options & 1);
    rtf.SetRTFLeading(options & 64 ? 0.25f : (options & 128 ? 0.0f : -1.0f));
    CheckRtf(Saved(rtf, options & 2), true);
    if (m.SelLength() != 0) CheckRtf(tk::UnicodeToUtf8(rtf.Selection()), false);

    html.SetVelaMemo(nullptr);
    rtf.SetVelaMemo(nullptr);
    m.SetHighlighter(nullptr);
    m.Finalize();
    return 0;
}
