// Opening a URL or a file with the system's default handler.
#pragma once

#include "toolkit/rtl/SysUtils.h"

namespace tk {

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
// for an empty request or when no handler could be started.
bool OpenURL(const UnicodeString& url);

// The system opener: runs "xdg-open url" as a separate process, the URL passed as one argument
// (no shell reads it), without waiting for the handler to finish.
class TSystemUrlOpener : public IUrlOpener {
public:
    bool Open(const UnicodeString& url) override;
};

} // namespace tk
