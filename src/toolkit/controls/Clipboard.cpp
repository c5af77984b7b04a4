/*
 * Provides clipboard access and movable memory blocks on top of an installed backend. Data put
 * during one Open/Close session gathers in a pending set, and the whole set is written to the
 * backend after each addition. Text is held only as CF_UNICODETEXT, with the 8-bit formats
 * converted on the way in and out. Handles given to readers stay owned by the clipboard object.
 */
#include "VelaMemo/toolkit/controls/Clipbrd.h"
#include "VelaMemo/toolkit/rtl/Encoding.h"

#include <algorithm>
#include <cstring>

namespace tk {

namespace {

IClipboardBackend* gBackend = nullptr;

std::vector<UnicodeString>& RegisteredFormats() {
    static std::vector<UnicodeString> names;
    return names;
}

constexpr UINT kFirstRegisteredFormat = 0xC000;

bool IsTextFormat(UINT f) {
    return f == CF_TEXT || f == CF_OEMTEXT || f == CF_UNICODETEXT;
}

IClipboardBackend& Backend() {
    if (!gBackend) throw Exception(std::string_view("No clipboard backend installed"));
    return *gBackend;
}

} // namespace

// The number is the name's position plus the base, so with two names registered a third gets
// 0xC002. Names are never removed, which keeps the numbers stable. An empty name gives 0.
UINT RegisterClipboardFormatW(const UnicodeString& name) {
    if (name.empty()) return 0;
    auto& names = RegisteredFormats();
    for (size_t i = 0; i < names.size(); ++i)
        if (SameText(names[i], name)) return kFirstRegisteredFormat + static_cast<UINT>(i);
    names.push_back(name);
    return kFirstRegisteredFormat + static_cast<UINT>(names.size() - 1);
}

UnicodeString GetClipboardFormatName(UINT format) {
    auto& names = RegisteredFormats();
    if (format < kFirstRegisteredFormat || format - kFirstRegisteredFormat >= names.size()) return {};
    return names[format - kFirstRegisteredFormat];
}

// The flags are ignored and the block starts zero-filled.
HGLOBAL GlobalAlloc(UINT, size_t bytes) {
    auto* b = new TGlobalBlock;
    b->Bytes.assign(bytes, 0);
    return b;
}
void* GlobalLock(HGLOBAL h) {
    if (!h) return nullptr;
    ++h->LockCount;
    // An empty block has no data pointer, so its own address is returned to keep null for a null
    // handle. No bytes may be read or written there.
    return h->Bytes.empty() ? static_cast<void*>(h) : h->Bytes.data();
}
// Answers whether the block is still locked: after two locks, the first unlock gives true and the
// second false.
bool GlobalUnlock(HGLOBAL h) {
    if (!h || h->LockCount == 0) return false;
    return --h->LockCount > 0;
}
size_t GlobalSize(HGLOBAL h) {
    return h ? h->Bytes.size() : 0;
}
HGLOBAL GlobalFree(HGLOBAL h) {
    delete h;
    return nullptr;
}

void SetClipboardBackend(IClipboardBackend* backend) {
    gBackend = backend;
}
IClipboardBackend* ClipboardBackend() {
    return gBackend;
}

void TClipboard::Open() {
    if (fOpenCount++ == 0) fCleared = false;
}

// Only the outermost Close ends the session, and it frees the blocks handed out by GetAsHandle. A
// surplus Close is ignored.
void TClipboard::Close() {
    if (fOpenCount == 0) return;
    if (--fOpenCount == 0) {
        fCleared = false;
        fHandedOut.clear();
    }
}

void TClipboard::Clear() {
    fPending.clear();
    Backend().Write(fPending);
    // Inside a session the next Put need not clear again.
    fCleared = fOpenCount > 0;
}

// The first Put of a session replaces the old contents and later ones add to it. Between Open and
// Close, putting A and then B leaves both; without an outer Open each Put is its own session, so
// only B remains. Putting a format again replaces its bytes.
void TClipboard::Put(UINT format, std::string bytes) {
    Open();
    if (!fCleared) {
        fPending.clear();
        fCleared = true;
    }
    auto it = std::find_if(fPending.begin(), fPending.end(), [&](auto& i) { return i.first == format; });
    if (it != fPending.end())
        it->second = std::move(bytes);
    else
        fPending.emplace_back(format, std::move(bytes));
    try {
        Backend().Write(fPending);
    } catch (...) {
        // Keeps the open count balanced when the backend throws.
        Close();
        throw;
    }
    Close();
}

bool TClipboard::HasFormat(UINT format) {
    if (IsTextFormat(format)) return Backend().HasFormat(CF_UNICODETEXT);
    return Backend().HasFormat(format);
}

UnicodeString TClipboard::AsText() {
    auto bytes = Backend().Read(CF_UNICODETEXT);
    if (!bytes) return {};
    // Halving drops an odd last byte: 5 bytes give 2 characters.
    UnicodeString s(bytes->size() / 2, u'\0');
    std::memcpy(s.data(), bytes->data(), s.size() * 2);
    auto zero = s.find(u'\0');
    if (zero != UnicodeString::npos) s.resize(zero);
    return s;
}

void TClipboard::SetAsText(const UnicodeString& text) {
    // Room for a closing zero character, so two characters take 6 bytes.
    std::string bytes((text.size() + 1) * 2, '\0');
    std::memcpy(bytes.data(), text.data(), text.size() * 2);
    Put(CF_UNICODETEXT, std::move(bytes));
}

void TClipboard::SetBytes(UINT format, const std::string& bytes) {
    if (format == CF_TEXT || format == CF_OEMTEXT) {
        // 8-bit text is in the system's code page (GetACP), up to its first zero.
        std::string_view text(bytes.data(), std::min(bytes.find('\0'), bytes.size()));
        SetAsText(
            TEncoding::Default()->GetString(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
        return;
    }
    Put(format, bytes);
}

// An absent format gives nullopt, which differs from present but empty data. 8-bit text is made
// from the stored Unicode text and ends with a zero byte.
std::optional<std::string> TClipboard::GetBytes(UINT format) {
    if (format == CF_TEXT || format == CF_OEMTEXT) {
        if (!HasFormat(CF_UNICODETEXT)) return std::nullopt;
        TBytes b = TEncoding::Default()->GetBytes(AsText());
        std::string s(b.begin(), b.end());
        s.push_back('\0');
        return s;
    }
    return Backend().Read(format);
}

void TClipboard::SetAsHandle(UINT format, HGLOBAL data) {
    std::string bytes = data ? std::string(data->Bytes.begin(), data->Bytes.end()) : std::string();
    // The clipboard owns the block only once it holds the data: after a failure the caller still
    // owns it and frees it.
    SetBytes(format, bytes);
    GlobalFree(data);
}

// The caller must not free the result, since fHandedOut owns it. It lasts until the outermost
// Close; outside a session, the next handle taken or any Put also ends it, because Put opens and
// closes a session itself.
HGLOBAL TClipboard::GetAsHandle(UINT format) {
    auto bytes = GetBytes(format);
    if (!bytes) return nullptr;
    auto block = std::make_unique<TGlobalBlock>();
    block->Bytes.assign(bytes->begin(), bytes->end());
    fHandedOut.push_back(std::move(block));
    // Outside a session nothing would free the block: keep only the latest handed out.
    if (fOpenCount == 0 && fHandedOut.size() > 1) fHandedOut.erase(fHandedOut.begin(), fHandedOut.end() - 1);
    return fHandedOut.back().get();
}

TClipboard& Clipboard() {
    static TClipboard clipboard;
    return clipboard;
}

HGLOBAL GetClipboardData(UINT format) {
    return Clipboard().GetAsHandle(format);
}
bool IsClipboardFormatAvailable(UINT format) {
    return Clipboard().HasFormat(format);
}

} // namespace tk
