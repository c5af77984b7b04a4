// The clipboard: text and byte blocks by format, registered format names, and the movable memory
// blocks that carry clipboard data by handle.
#pragma once

#include "VelaMemo/toolkit/controls/Messages.h"
#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tk {

// Predefined formats. Text lives on the clipboard as CF_UNICODETEXT (UTF-16, zero-terminated);
// CF_TEXT and CF_OEMTEXT are answered from it, as zero-terminated text in the system's 8-bit code
// page (GetACP).
enum : UINT { CF_TEXT = 1, CF_BITMAP = 2, CF_OEMTEXT = 7, CF_UNICODETEXT = 13, CF_LOCALE = 16 };

// Registers a format name; the same name (compared without case) always gives the same id, ids
// count up from 0xC000. An empty name answers 0.
UINT RegisterClipboardFormatW(const UnicodeString& name);
// The registered name of a format id (empty for predefined or unknown ids).
UnicodeString GetClipboardFormatName(UINT format);

// A movable memory block. GlobalLock answers its bytes (null for a null handle); GlobalSize its size.
struct TGlobalBlock {
    std::vector<uint8_t> Bytes;
    int LockCount = 0;
};
using HGLOBAL = TGlobalBlock*;
enum : UINT {
    GMEM_FIXED = 0x0000,
    GMEM_MOVEABLE = 0x0002,
    GMEM_ZEROINIT = 0x0040,
    GMEM_DDESHARE = 0x2000,
    GHND = GMEM_MOVEABLE | GMEM_ZEROINIT
};
HGLOBAL GlobalAlloc(UINT flags, size_t bytes);
void* GlobalLock(HGLOBAL h);
bool GlobalUnlock(HGLOBAL h);
size_t GlobalSize(HGLOBAL h);
HGLOBAL GlobalFree(HGLOBAL h); // answers null on success

// The backend's clipboard: whole contents are written at once, as a list of (format, bytes).
class IClipboardBackend {
public:
    virtual ~IClipboardBackend() = default;
    using TItem = std::pair<UINT, std::string>;
    // Replaces the whole clipboard with the items (an empty list empties it).
    virtual void Write(const std::vector<TItem>& items) = 0;
    virtual bool HasFormat(UINT format) = 0;
    // The bytes stored under a format, none when absent.
    virtual std::optional<std::string> Read(UINT format) = 0;
};
void SetClipboardBackend(IClipboardBackend* backend);
IClipboardBackend* ClipboardBackend();

// The application's clipboard. Between Open and Close (which nest) the writes form one content: the
// first write of a session empties the clipboard, later ones add formats. Outside a session every
// write is a session of its own.
class TClipboard {
public:
    void Open();
    void Close();
    // Empties the clipboard.
    void Clear();
    bool HasFormat(UINT format);
    // Unicode text: writing stores CF_UNICODETEXT; reading answers the text up to its first zero.
    UnicodeString AsText();
    void SetAsText(const UnicodeString& text);
    void SetTextBuf(const char16_t* text) { SetAsText(text ? UnicodeString(text) : UnicodeString()); }
    // Byte blocks by format.
    void SetBytes(UINT format, const std::string& bytes);
    std::optional<std::string> GetBytes(UINT format);
    // Handle forms: SetAsHandle takes the block over once the data is stored (it is freed here; when
    // storing raises, the block stays the caller's); GetAsHandle answers a block the
    // clipboard owns, valid until the clipboard changes or is closed (null when absent).
    void SetAsHandle(UINT format, HGLOBAL data);
    HGLOBAL GetAsHandle(UINT format);

private:
    void Put(UINT format, std::string bytes);
    int fOpenCount = 0;
    bool fCleared = false;
    std::vector<IClipboardBackend::TItem> fPending;
    std::vector<std::unique_ptr<TGlobalBlock>> fHandedOut;
};
TClipboard& Clipboard();

// Raw forms.
HGLOBAL GetClipboardData(UINT format);
bool IsClipboardFormatAvailable(UINT format);

} // namespace tk
