// The URL highlighter: marks web, e-mail, news, file and other addresses in the text and opens the one
// under the mouse with the system's default handler.
#pragma once

#include "VelaMemo/highlighters/ExtHilit.h"

#include <functional>

namespace vela {

enum TURLType { urlWeb, urlEmail, urlNNTP, urlFile, urlOther };

struct URLRecord {
    const char16_t* Key; // upper case
    TURLType URLSpecie;
    bool StartURL; // the key begins the URL; otherwise it lies inside it
};

// Sender, the context at the URL's start and its type: whether to mark it.
using TURLEvent = std::function<bool(tk::TObject* Sender, int16_t CurrentContext, TURLType URLType)>;
// Sender and the URL about to be opened, which the handler may change: false cancels the launch.
using TURLLaunchEvent = std::function<bool(tk::TObject* Sender, UnicodeString& URL)>;

class TURLHighlighter : public TVelaHighlighter {
public:
    static constexpr int32_t kKeyCount = 16;
    static const URLRecord URLKeys[kKeyCount];

    explicit TURLHighlighter(tk::TComponent* AOwner);
    ~TURLHighlighter() override;

    int32_t BaseContext() const { return fBaseContext; }
    void SetBaseContext(int32_t v) { fBaseContext = v; }
    THighlightInfo* WebURL() const { return fWebURL.get(); }
    void SetWebURL(THighlightInfo* v) { fWebURL->Assign(v); }
    THighlightInfo* EmailURL() const { return fEmailURL.get(); }
    void SetEmailURL(THighlightInfo* v) { fEmailURL->Assign(v); }
    THighlightInfo* NNTP_URL() const { return fNNTP_URL.get(); }
    void SetNNTP_URL(THighlightInfo* v) { fNNTP_URL->Assign(v); }
    THighlightInfo* FileURL() const { return fFileURL.get(); }
    void SetFileURL(THighlightInfo* v) { fFileURL->Assign(v); }
    THighlightInfo* OtherURL() const { return fOtherURL.get(); }
    void SetOtherURL(THighlightInfo* v) { fOtherURL->Assign(v); }
    bool LaunchURLs() const { return fLaunchURLS; }
    void SetLaunchURLs(bool v) { fLaunchURLS = v; }
    bool DblClickLaunch() const { return fDblClickLaunch; }
    void SetDblClickLaunch(bool v) { fDblClickLaunch = v; }
    int32_t Scope() const { return fScope; }
    void SetScope(int32_t v);
    bool Priority() const { return fPriority; }
    void SetPriority(bool v);
    // The URL under the mouse waiting for the button's release.
    const UnicodeString& ContextString() const { return fContextString; }

    void ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase) override;
    void Notify(tk::TComponent* Sender, TvmEvents Events) override;
    // Leaves the control's message list and forgets the URL under the mouse; whether it was listed.
    bool DeNotify(TVelaMemo* Memo);
    void HighlightChange(tk::TObject* Sender);
    void Loaded() override;
    const tk::TPropertyTable* PublishedProperties() const override;

    TURLEvent OnURL;
    TURLLaunchEvent OnURLLaunch;

private:
    THighlightInfo& ClassOf(TURLType t) const;
    void Launch(TVelaMemo& memo);

    std::unique_ptr<THighlightInfo> fWebURL, fEmailURL, fFileURL, fNNTP_URL, fOtherURL;
    int32_t fBaseContext = 1024;
    bool fLaunchURLS = true, fDblClickLaunch = false;
    int32_t fScope = 0;
    bool fPriority = false;
    TVelaMemo* fMemo = nullptr;
    UnicodeString fContextString;
    bool fDblClick = false;
};

} // namespace vela
