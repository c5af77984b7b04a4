// Opening a URL or a file with the system's default handler.
#pragma once

#include "VelaMemo/toolkit/rtl/SysUtils.h"

namespace tk {

struct TWindow;
using HWND = TWindow*;

// The backend's opener: answers whether the request was handed to a handler.
class IUrlOpener {
public:
    virtual ~IUrlOpener() = default;
    virtual bool Open(const UnicodeString& url) = 0;
};

// Installs an opener (null restores the system opener).
void SetUrlOpener(IUrlOpener* opener);
IUrlOpener* UrlOpener();

// Opens url (a web address, a mail address or a file path) with its default handler. Answers false
// for an empty request, one starting with "-" (it would read as an option of the opener) or holding a
// control character, and when no handler could be started.
bool OpenURL(const UnicodeString& url);

// The classic form of OpenURL. Only the default action exists (verb null, empty or "open"); the
// document takes no parameters, so params and dir are not used, nor is show. Answers a value above
// 32 when the request was handed to a handler, ERROR_FILE_NOT_FOUND for an empty file and
// SE_ERR_NOASSOC for another verb or when no handler could be started.
enum : int { SW_HIDE = 0, SW_SHOWNORMAL = 1, SW_SHOW = 5 };
enum : intptr_t { ERROR_FILE_NOT_FOUND = 2, SE_ERR_NOASSOC = 31 };
intptr_t ShellExecuteW(HWND owner, const char16_t* verb, const char16_t* file, const char16_t* params,
                       const char16_t* dir, int show);

// The system opener: runs "xdg-open url" as a separate process, the URL passed as one argument
// (no shell reads it), without waiting for the handler to finish.
class TSystemUrlOpener : public IUrlOpener {
public:
    bool Open(const UnicodeString& url) override;
};

} // namespace tk
