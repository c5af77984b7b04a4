// A highlighter's style colours on a dark background. Highlighters come with colours chosen for a
// light one (blue comments, light grey string boxes); on a dark background those text colours are
// lightened and those boxes darkened, each keeping its hue, and the light colours come back when the
// background is light again.
#include "Document.h"

#include "VelaMemo/highlighters/ExtHilit.h"
#include "VelaMemo/toolkit/qt/QtConvert.h"

namespace velapad {

namespace {

// clNone, clDefault and -1 (the text's own colour) are markers, not colours.
bool IsColour(tk::TColor c) {
    return c >= 0 && c < 0x01000000;
}

// Text colours darker than this are hard to read on a dark background.
constexpr int kReadableLightness = 150;
// A box lighter than this glares on a dark background.
constexpr int kQuietBoxLightness = 100;

tk::TColor ForDarkText(tk::TColor c) {
    if (!IsColour(c)) return c;
    const QColor q = tk::qt::ToQColor(c);
    if (q.lightness() >= kReadableLightness) return c;
    return tk::qt::FromQColor(QColor::fromHsl(q.hslHue(), q.hslSaturation(), 180));
}

tk::TColor ForDarkBox(tk::TColor c) {
    if (!IsColour(c)) return c;
    const QColor q = tk::qt::ToQColor(c);
    if (q.lightness() <= kQuietBoxLightness) return c;
    return tk::qt::FromQColor(QColor::fromHsl(q.hslHue(), q.hslSaturation(), 64));
}

} // namespace

void TPadDocument::SetDarkStyles(bool dark) {
    if (dark == fDarkStyles && fMemo->Highlighter() == fStyledHighlighter) return;
    fDarkStyles = dark;
    FitStyles();
}

void TPadDocument::FitStyles() {
    vela::TVelaHighlighter* h = fMemo->Highlighter();
    // A highlighter attached since comes with its light colours; the styles noted went with the old one.
    if (h != fStyledHighlighter) fLightStyles.clear();
    fStyledHighlighter = h;
    const bool changed = !fLightStyles.empty() || (fDarkStyles && h);
    for (const TStyleColours& s : fLightStyles) {
        s.Style->SetBackground(s.Background);
        s.Style->SetForeground(s.Foreground);
    }
    fLightStyles.clear();
    if (fDarkStyles && h)
        if (const tk::TPropertyTable* table = h->PublishedProperties())
            for (const tk::TPropertyInfo* p : table->All()) {
                if (p->kind != tk::TPropertyKind::pkPersistent) continue;
                auto* style = dynamic_cast<vela::THighlightInfo*>(std::get<tk::TPersistent*>(p->get(h)));
                if (!style) continue;
                fLightStyles.push_back({style, style->Background(), style->Foreground()});
                style->SetBackground(ForDarkBox(style->Background()));
                style->SetForeground(ForDarkText(style->Foreground()));
            }
    if (changed) fMemo->ReApplyKeywords();
}

} // namespace velapad
