#include "VelaMemo/highlighters/UrlHighlight.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/highlighters/ExtKeywordIndex.h"
#include "VelaMemo/highlighters/HilitProperties.h"
#include "VelaMemo/highlighting/KeyEngineWork.h"
#include "VelaMemo/highlighting/MemoKeys.h"
#include "VelaMemo/toolkit/controls/Shell.h"

#include <algorithm>

namespace vela {

using namespace keyengine;

// A key's position matters: it goes into KeyIndex and Context, and Notify tests 3, 7 and 9 for @,
// FTP. and GOPHER. by number. The flag is false for @ alone, which stands inside its URL instead
// of opening it.
const URLRecord TURLHighlighter::URLKeys[kKeyCount] = {
    {u"HTTP://", urlWeb, true},   {u"WWW.", urlWeb, true},          {u"MAILTO:", urlEmail, true},
    {u"@", urlEmail, false},      {u"NEWS:", urlNNTP, true},        {u"NNTP://", urlNNTP, true},
    {u"FTP://", urlFile, true},   {u"FTP.", urlFile, true},         {u"GOPHER://", urlOther, true},
    {u"GOPHER.", urlOther, true}, {u"TELNET://", urlOther, true},   {u"TN3270://", urlOther, true},
    {u"WAIS://", urlOther, true}, {u"PROSPERO://", urlOther, true}, {u"HTTPS://", urlWeb, true},
    {u"FILE://", urlFile, true},
};

namespace {

constexpr int32_t kLookAround = 12;
constexpr int32_t kHandPoint = -21;
// The entry's key lengths are stored as uint16_t, which can hold no more.
constexpr int32_t kMaxURLLength = 65535;

const int32_t kLongestKey = [] {
    size_t n = 0;
    for (const URLRecord& r : TURLHighlighter::URLKeys) n = std::max(n, std::u16string_view(r.Key).size());
    return static_cast<int32_t>(n);
}();

// The keys' lengths, and per character below 128 the keys beginning with it (bit j: key j).  The keys
// are ASCII, so a position whose upper-cased character is none of their first characters is passed at
// once.
struct KeyStarts {
    int32_t length[TURLHighlighter::kKeyCount];
    // One bit per key, so uint16_t is full with the 16 keys; a seventeenth would be lost in the
    // cast. F begins keys 6, 7 and 15, which gives 0x80C0.
    uint16_t first[128] = {};
    KeyStarts() {
        for (int32_t j = 0; j < TURLHighlighter::kKeyCount; ++j) {
            const std::u16string_view key(TURLHighlighter::URLKeys[j].Key);
            length[j] = static_cast<int32_t>(key.size());
            first[key[0]] = static_cast<uint16_t>(first[key[0]] | (1u << j));
        }
    }
};

const KeyStarts& Starts() {
    static const KeyStarts starts;
    return starts;
}

// Tab, space, the quotes, parentheses and angle brackets; characters from 255 up are tested as 255.
bool IsURLDelimiter(char16_t c) {
    switch (c < 255 ? c : 255) {
    case u'\t':
    case u' ':
    case u'"':
    case u'\'':
    case u'(':
    case u')':
    case u'<':
    case u'>':
        return true;
    default:
        return false;
    }
}

bool IsTrailing(char16_t c) {
    return c == u',' || c == u'.' || c == u';';
}

} // namespace

TURLHighlighter::TURLHighlighter(tk::TComponent* AOwner)
    : TVelaHighlighter(AOwner),
      fWebURL(std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsUnderline}, -1, 0xFF0000)),
      fEmailURL(std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsUnderline}, -1, 0x008000)),
      fFileURL(std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsUnderline}, -1, 0xFF00FF)),
      fNNTP_URL(std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsUnderline}, -1, 0x0000FF)),
      fOtherURL(
          std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsItalic}, tk::clInfoBk, 0xC0C0C0)) {
    (void)kLongestKey;
    for (THighlightInfo* h :
         {fWebURL.get(), fEmailURL.get(), fFileURL.get(), fNNTP_URL.get(), fOtherURL.get()}) {
        h->SetCursor(static_cast<tk::TCursor>(kHandPoint));
        h->OnChange = [this](tk::TObject* sender) { HighlightChange(sender); };
    }
}

// Leaves every attached control's lists, so no control calls a highlighter that is gone.
TURLHighlighter::~TURLHighlighter() {
    // Slots are set to null instead of erased, which leaves the other listeners' positions in the
    // list as they are.
    for (TVelaMemo* m : MemoList) {
        DeNotify(m);
        for (IvmsNotify*& n : m->NotifyList())
            if (n == this) n = nullptr;
    }
}

THighlightInfo& TURLHighlighter::ClassOf(TURLType t) const {
    switch (t) {
    case urlWeb:
        return *fWebURL;
    case urlEmail:
        return *fEmailURL;
    case urlNNTP:
        return *fNNTP_URL;
    case urlFile:
        return *fFileURL;
    default:
        return *fOtherURL;
    }
}

void TURLHighlighter::SetScope(int32_t v) {
    if (v == fScope) return;
    fScope = v;
    HighlightChange(this);
}

void TURLHighlighter::SetPriority(bool v) {
    if (v == fPriority) return;
    fPriority = v;
    HighlightChange(this);
}

void TURLHighlighter::HighlightChange(tk::TObject*) {
    if (ComponentState() & (tk::csLoading | tk::csReading | tk::csDesigning)) return;
    // Works on a copy, so the loop holds even if reapplying changes MemoList.
    const std::vector<TVelaMemo*> memos = MemoList;
    for (TVelaMemo* m : memos) m->ReApplyKeywords();
}

void TURLHighlighter::Loaded() {
    // The base goes first, as HighlightChange does nothing while csLoading is still set.
    TVelaHighlighter::Loaded();
    HighlightChange(this);
}

void TURLHighlighter::ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase) {
    IvmTextHost& memo = *Start.fVMemo;
    TParagraphsList& pars = *memo.IParList();
    ParInfo* par = Start.Par();
    const int32_t parNb = Start.ParNumber();
    const int32_t len = GetParLength(*par);
    if (len == 0) return;
    const char16_t* text = ParChars(*par);
    int32_t so = std::min(Start.ParOffset(), len);
    const int32_t stopOff = Stop.ParNumber() == parNb ? std::min(Stop.ParOffset(), len) : len;
    auto ownURL = [&](const DynInfoRec& d) {
        const int32_t lvl = DynToLevel(d);
        if (lvl < 0 || !IsKeyed(d)) return false;
        const int32_t k = d.KeyIndex[lvl];
        return k >= KeywordBase && k < KeywordBase + kKeyCount;
    };

    // A URL cut at trailing punctuation just before Start is scanned again whole.
    bool changed = false;
    if (GetDynCount(*par) > 0) {
        TDynInfoArray& dyn = GetDynArray(*par);
        // e becomes the last entry that starts before so. In ftp.x. the URL has entry 0 at offset
        // 0, and entry 1 at 5 follows it, on the final dot. If scanning starts at 6, e is 1, the
        // dot passes as trailing, and so goes back to 0, which lets text typed after the dot join
        // the URL.
        int32_t e = static_cast<int32_t>(
                        std::lower_bound(dyn.begin(), dyn.end(), so,
                                         [](const DynInfoRec& d, int32_t o) { return d.DynOffset < o; }) -
                        dyn.begin()) -
                    1;
        if (e >= 1 && ownURL(dyn[e - 1])) {
            bool punct = true;
            for (int32_t x = dyn[e].DynOffset; x < so && punct; ++x) punct = IsTrailing(text[x]);
            if (punct) {
                so = dyn[e - 1].DynOffset;
                dyn.erase(dyn.begin() + (e - 1), dyn.begin() + e + 1);
                par->ParState.Exclude(vmpFormatted);
                changed = true;
            }
        }
    }

    // The window adds up to 12 characters on either side. For so = 20, stopOff = 30 and len = 100,
    // it starts at ws = 8 and has wlen = 34, and window[a] is the character at so.
    const int32_t a = std::min(so, kLookAround);
    const int32_t ahead = std::min(kLookAround, len - stopOff);
    const int32_t ws = so - a;
    const int32_t wlen = stopOff + ahead - ws;
    if (wlen <= 0) return;
    const char16_t* up = memo.HostKeys()->GetUpText(par, parNb, ws, wlen);
    // An OnURL handler may upper-case other text, which the window then would not survive.
    std::u16string kept;
    if (OnURL) kept.assign(up, up + wlen);
    const char16_t* window = OnURL ? kept.data() : up;
    const KeyStarts& starts = Starts();

    for (int32_t i = 0; i <= wlen - ahead;) {
        const char16_t c = window[i];
        uint32_t candidates = c < 128 ? starts.first[c] : 0;
        if (candidates == 0) {
            ++i;
            continue;
        }
        int32_t match = -1, n = 0;
        // Each round clears the lowest set bit, so keys are tried in table order and the first fit
        // wins.
        for (; candidates != 0 && match < 0; candidates &= candidates - 1) {
            const int32_t j = __builtin_ctz(candidates);
            const URLRecord& r = URLKeys[j];
            const int32_t kn = starts.length[j];
            if (i + kn - 1 < a - 1 || i + kn >= wlen) continue;
            if (!SameChars(r.Key, window + i, kn)) continue;
            const int32_t at = ws + i;
            if (IsURLDelimiter(text[at + kn])) continue;
            if (r.StartURL) {
                // An i of 0 gets this far only at the paragraph's start: with the full look-back
                // of 12, even a key of 11 characters at 0 ends before a - 1 and was skipped above.
                if (i > 0 && !IsURLDelimiter(text[at - 1])) continue;
            } else if (at == 0 || IsURLDelimiter(text[at - 1])) {
                continue;
            }
            match = j;
            n = kn;
        }
        if (match < 0) {
            ++i;
            continue;
        }
        const int32_t keyAt = ws + i;
        // An @ lies inside its address, so the start goes back to the last delimiter and may end
        // up before the window.
        int32_t s = keyAt;
        if (!URLKeys[match].StartURL)
            while (s > 0 && !IsURLDelimiter(text[s - 1])) --s;
        // The URL runs to the next delimiter, past Stop if need be, then gives up trailing
        // punctuation: ftp.x., ends first at 7, then at 5.
        int32_t end = keyAt + n;
        while (end < len && !IsURLDelimiter(text[end])) ++end;
        while (end - s > 1 && IsTrailing(text[end - 1])) --end;
        i = end - ws; // the scan goes on right after the URL

        int32_t j0 = 0;
        const DynInfoRec atStart = GoverningAt(*par, s, j0);
        bool inside = false;
        if (GetDynCount(*par) > 0)
            for (const DynInfoRec& d : GetDynArray(*par))
                if (d.DynOffset > s && d.DynOffset < end) inside = true;
        if (!fPriority && inside) continue;
        if (DynToLevel(atStart) >= vmMaxKeyLevel) continue;
        const int16_t ctx = static_cast<int16_t>(atStart.Active() ? +atStart.Context : 0);
        // A handler decides alone and replaces the fPriority and fScope test on this line.
        const bool ok = OnURL ? OnURL(this, ctx, URLKeys[match].URLSpecie) : (fPriority || ctx == fScope);
        if (!ok) continue;

        int32_t j1 = 0;
        const DynInfoRec base = GoverningAt(*par, std::min(keyAt + n, end - 1), j1);
        const int32_t lvl = DynToLevel(base);
        // base is taken behind the key and can be deeper than the entry at s, so the level is
        // tested again before it indexes KeyIndex.
        if (lvl + 1 > vmMaxKeyLevel) continue;
        const THighlightInfo& cls = ClassOf(URLKeys[match].URLSpecie);
        DynInfoRec d = base;
        d.Level = static_cast<int8_t>(lvl + 1);
        d.KeyIndex[lvl + 1] = static_cast<int16_t>(KeywordBase + match);
        d.DynStyle = static_cast<uint8_t>(cls.Style().Bits() | vmdsKeyed);
        d.CollpsState = dInfoCollpsStates();
        d.Cursor = static_cast<int16_t>(cls.Cursor());
        d.Backgnd = cls.Background();
        d.Foregnd = cls.Foreground();
        d.Context = fBaseContext + match;
        const int32_t ulen = std::min(end - s, kMaxURLLength);
        d.StartKlen = d.StopKLen = static_cast<uint16_t>(ulen);
        StyleInParagraph(pars, *par, EntriesUpTo(*par, s), s, ulen, d);
        changed = true;
    }
    if (!changed) return;
    // Launching listens to the control's context clicks; a bare host has none.
    auto* control = dynamic_cast<TVelaMemo*>(&memo);
    if (fLaunchURLS && control && control != fMemo) {
        fMemo = control;
        std::vector<IvmsNotify*>& list = control->NotifyList();
        if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
    }
    // Entries were added or removed, so entry numbers held by navigators, Start and Stop included,
    // may no longer fit.
    InvalidateNavs(memo.INavigators(), par->StartOffset + so, parNb);
    ForgetDynNb(Start);
    ForgetDynNb(Stop);
}

bool TURLHighlighter::DeNotify(TVelaMemo* Memo) {
    if (!Memo) return false;
    bool listed = false;
    for (IvmsNotify*& n : Memo->MsgList())
        if (n == this) {
            n = nullptr;
            listed = true;
        }
    // A waiting address is dropped along with the message subscription; the entry in NotifyList
    // stays, so later clicks still arrive.
    if (listed) fContextString.clear();
    return listed;
}

void TURLHighlighter::Launch(TVelaMemo&) {
    UnicodeString url = fContextString;
    if (OnURLLaunch && !OnURLLaunch(this, url)) return;
    tk::ShellExecuteW(nullptr, nullptr, url.c_str(), nullptr, nullptr, tk::SW_SHOWNORMAL);
}

void TURLHighlighter::Notify(tk::TComponent* Sender, TvmEvents Events) {
    auto* memo = dynamic_cast<TVelaMemo*>(Sender);
    if (!memo || memo != fMemo) return;
    if ((Events.Contains(vmeContext) || Events.Contains(vmeRightContext)) && fLaunchURLS) {
        // The flag is raised by a double click; the next context event only clears it, so the
        // address is not handled a second time.
        if (fDblClick) {
            fDblClick = false;
            return;
        }
        TVelaNavigator* mouse = memo->MouseNav();
        if (!mouse) return;
        mouse->RightOfDyn();
        const DynInfoRec& d = *mouse->GetpDynInfo();
        const int32_t ctx = d.Active() ? +d.Context : 0;
        const int32_t j = ctx - fBaseContext;
        if (j < 0 || j >= kKeyCount) return;
        ParInfo* par = mouse->Par();
        const int32_t len = GetParLength(*par);
        const int32_t nb = mouse->DynNb();
        const int32_t from = nb > 0 ? +GetDynArray(*par)[nb - 1].DynOffset : 0;
        const int32_t to = nb < GetDynCount(*par) ? +GetDynArray(*par)[nb].DynOffset : len;
        const char16_t* text = ParChars(*par);
        UnicodeString url(text + from, text + std::max(from, std::min(to, len)));
        if (j == 3) url = u"mailto:" + url;
        if (j == 7) url = u"ftp://" + url;
        if (j == 9) url = u"gopher://" + url;
        fContextString = url;
        if (fDblClickLaunch) {
            std::vector<IvmsNotify*>& list = memo->MsgList();
            if (std::find(list.begin(), list.end(), this) == list.end()) list.push_back(this);
        } else {
            Launch(*memo);
        }
        return;
    }
    if (Events.Contains(vmeChange)) {
        DeNotify(memo);
        return;
    }
    if (Events.Contains(vmeMessage)) {
        const uint32_t msg = memo->WinMsg.Msg;
        // These are Windows messages: 256 is a key press, 513 the left button going down, 516 to
        // 526 the other buttons and the wheels. They end the wait for a double click.
        if (msg == 256 || msg == 513 || (msg >= 516 && msg <= 526)) {
            DeNotify(memo);
        } else if (msg == 515) {
            fDblClick = true;
        } else if (msg == 514) {
            // 515 is the left double click and 514 the button's release. Launching waits for the
            // release and comes before DeNotify, which empties fContextString.
            if (fDblClick && !fContextString.empty()) {
                Launch(*memo);
                memo->SetSelStart(memo->MouseNav()->Pos());
            }
            DeNotify(memo);
        }
    }
}

const tk::TPropertyTable* TURLHighlighter::PublishedProperties() const {
    using H = TURLHighlighter;
    using hilitprops::Prop;
    // One table serves the class's objects, so each accessor receives its object as an argument.
    static const tk::TPropertyTable table{
        TVelaHighlighter::PublishedProperties(),
        {
            Prop<H, int32_t>(
                u"BaseContext", [](const H& h) { return h.BaseContext(); },
                [](H& h, int32_t v) { h.SetBaseContext(v); }, 1024),
            tk::PersistentProperty(u"WebURL", &H::WebURL),
            tk::PersistentProperty(u"EmailURL", &H::EmailURL),
            tk::PersistentProperty(u"NNTP_URL", &H::NNTP_URL),
            tk::PersistentProperty(u"FileURL", &H::FileURL),
            tk::PersistentProperty(u"OtherURL", &H::OtherURL),
            Prop<H, bool>(
                u"LaunchURLs", [](const H& h) { return h.LaunchURLs(); },
                [](H& h, bool v) { h.SetLaunchURLs(v); }, true),
            Prop<H, bool>(
                u"DblClickLaunch", [](const H& h) { return h.DblClickLaunch(); },
                [](H& h, bool v) { h.SetDblClickLaunch(v); }, false),
            Prop<H, int32_t>(
                u"Scope", [](const H& h) { return h.Scope(); }, [](H& h, int32_t v) { h.SetScope(v); }, 0),
            Prop<H, bool>(
                u"Priority", [](const H& h) { return h.Priority(); }, [](H& h, bool v) { h.SetPriority(v); },
                false),
        }};
    return &table;
}

} // namespace vela
