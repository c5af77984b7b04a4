// How a text file is stored on disk (encoding, byte-order mark, line breaks) and the checks a file
// passes before it is read into a control.
#pragma once

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/toolkit/rtl/Streams.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace velapad {

struct TFileFormat {
    tk::TEncoding* Encoding = nullptr; // null: UTF-8
    bool Bom = false;
    vela::TVelaLineBreak LineBreak = vela::vbLF;

    tk::TEncoding* EncodingOrDefault() const;
    bool operator==(const TFileFormat& o) const;
};

// The encodings offered in the status bar, each with and without a byte-order mark where it has one.
struct TEncodingChoice {
    QString Name;
    tk::TEncoding* Encoding;
    bool Bom;
};
const std::vector<TEncodingChoice>& EncodingChoices();
QString EncodingName(const TFileFormat& f);
QString LineBreakName(vela::TVelaLineBreak b);

// What the first bytes of a file say about it.
struct TSniffResult {
    TFileFormat Format;
    bool Binary = false;      // NUL bytes in a text that is not UTF-16
    bool InvalidUtf8 = false; // no mark and not valid UTF-8: read as 8-bit text instead
    bool HasBreaks = false;   // Format.LineBreak is the style of the first break
    bool MixedBreaks = false; // a later break is of another style
};
// Without checkUtf8 a text with neither mark nor NUL bytes is taken for UTF-8 without checking it.
TSniffResult SniffFormat(const QByteArray& bytes, bool checkUtf8 = true);
// UTF-8 bytes (without a mark) as text, checked and decoded in pieces on as many threads; nothing
// when they are not valid UTF-8.
std::optional<QString> DecodeValidUtf8(QByteArrayView bytes, int pieces);

// A read-only stream over bytes held elsewhere (which outlive it).
class TByteView : public tk::TCustomMemoryStream {
public:
    explicit TByteView(const QByteArray& bytes) {
        SetPointer(const_cast<char*>(bytes.constData()), bytes.size());
    }
    int32_t Write(const void*, int32_t) override { return 0; }
};

// Files above this size are refused rather than read into memory.
constexpr qint64 kMaxFileSize = qint64(256) * 1024 * 1024;

// Reads a file's bytes; an empty answer in error means success.
struct TReadResult {
    QByteArray Bytes;
    QString Error;
};
TReadResult ReadTextFile(const QString& path);
// Why a path cannot be read as a text file (missing, a folder, too large, not readable), or empty.
QString TextFileProblem(const QString& path);

// A file read and decoded as far as that can be done away from the control (on any thread): its bytes,
// what they hold, and for UTF-8 the text decoded already.
struct TDecodedFile {
    TReadResult Read;
    TSniffResult Sniff;
    QString Text;         // UTF-8 without its mark, when Decoded
    bool Decoded = false; // false: the bytes go to the control to be decoded there
};
TDecodedFile DecodeTextFile(const QString& path);
// The file's first lines within maxBytes (cut after a line feed, a whole unit in UTF-16), or empty when
// they cannot stand for the file's start (an unreadable file, binary bytes, or a first line longer than
// maxBytes).
struct TPreview {
    QByteArray Bytes;
    TFileFormat Format;
};
TPreview ReadPreview(const QString& path, qint64 maxBytes);

// Loads bytes into the control through its line view in the given format (encoding, mark); the line
// break style found is left in the control. The control is left unmodified.
void LoadIntoMemo(vela::TVelaMemo& memo, const QByteArray& bytes, const TFileFormat& format);
// Loads a decoded file (the UTF-8 text when decoded, else the bytes in format).
void LoadIntoMemo(vela::TVelaMemo& memo, const TDecodedFile& file, const TFileFormat& format);
// Loads a decoded file as LoadIntoMemo does, but the control takes UTF-8 text in the background: its
// first screen at once, the rest in chunks while the application runs (other encodings load at once).
void LoadIntoMemoInBackground(vela::TVelaMemo& memo, const TDecodedFile& file, const TFileFormat& format);
// The control's text as bytes of the given format.
QByteArray SaveFromMemo(vela::TVelaMemo& memo, const TFileFormat& format);
// The line (1-based) of the first character that bytes saved in format do not give back, 0 when all
// come back; only an 8-bit encoding can lose characters.
int FirstLostLine(vela::TVelaMemo& memo, const TFileFormat& format, const QByteArray& bytes);

} // namespace velapad
