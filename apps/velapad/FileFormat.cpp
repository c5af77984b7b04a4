// Recognising a file's encoding and reading and writing it through the control's line view.
#include "FileFormat.h"

#include "VelaMemo/control/VelaMemoStrings.h"
#include "VelaMemo/toolkit/rtl/Encoding.h"
#include "VelaMemo/toolkit/rtl/Streams.h"

#include <QFile>
#include <QFileInfo>

#include <QStringDecoder>
#include <QThreadPool>

#include <algorithm>
#include <cstring>
#include <thread>

namespace velapad {

using tk::TEncoding;

TEncoding* TFileFormat::EncodingOrDefault() const {
    return Encoding ? Encoding : TEncoding::UTF8();
}

bool TFileFormat::operator==(const TFileFormat& o) const {
    return EncodingOrDefault() == o.EncodingOrDefault() && Bom == o.Bom && LineBreak == o.LineBreak;
}

const std::vector<TEncodingChoice>& EncodingChoices() {
    static const std::vector<TEncodingChoice> choices{
        {QStringLiteral("UTF-8"), TEncoding::UTF8(), false},
        {QStringLiteral("UTF-8 with BOM"), TEncoding::UTF8(), true},
        {QStringLiteral("UTF-16 LE"), TEncoding::Unicode(), false},
        {QStringLiteral("UTF-16 LE with BOM"), TEncoding::Unicode(), true},
        {QStringLiteral("UTF-16 BE"), TEncoding::BigEndianUnicode(), false},
        {QStringLiteral("UTF-16 BE with BOM"), TEncoding::BigEndianUnicode(), true},
        {QStringLiteral("Windows-1252"), TEncoding::Default(), false},
        {QStringLiteral("ISO-8859-1"), TEncoding::Latin1(), false},
    };
    return choices;
}

QString EncodingName(const TFileFormat& f) {
    for (const TEncodingChoice& c : EncodingChoices())
        if (c.Encoding == f.EncodingOrDefault() && c.Bom == f.Bom) return c.Name;
    return QStringLiteral("UTF-8");
}

QString LineBreakName(vela::TVelaLineBreak b) {
    switch (b) {
    case vela::vbCRLF:
        return QStringLiteral("CRLF");
    case vela::vbLFCR:
        return QStringLiteral("LFCR");
    case vela::vbCR:
        return QStringLiteral("CR");
    case vela::vbLF:
        return QStringLiteral("LF");
    }
    return QStringLiteral("LF");
}

namespace {

bool ValidUtf8(const unsigned char* p, size_t n) {
    size_t i = 0;
    while (i < n) {
        // Plain ASCII runs go eight bytes at a time.
        if (i + 8 <= n) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            if ((w & 0x8080808080808080ull) == 0) {
                i += 8;
                continue;
            }
        }
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
            cp = c & 0x1F;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            cp = c & 0x0F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            cp = c & 0x07;
        } else {
            return false;
        }
        if (i + len > n) return false;
        for (size_t k = 1; k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
        if ((len == 3 && cp < 0x800) || (len == 4 && (cp < 0x10000 || cp > 0x10FFFF)) ||
            (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// UTF-16 without a mark shows as zero high bytes in every other position (most text is Latin).
TEncoding* LooksLikeUtf16(const QByteArray& bytes) {
    const qsizetype n = std::min<qsizetype>(bytes.size(), 65536) & ~qsizetype(1);
    if (n < 4) return nullptr;
    qsizetype zeroEven = 0, zeroOdd = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        zeroEven += bytes[i] == 0;
        zeroOdd += bytes[i + 1] == 0;
    }
    const qsizetype units = n / 2;
    if (zeroOdd * 10 >= units * 4 && zeroEven * 20 < units) return TEncoding::Unicode();
    if (zeroEven * 10 >= units * 4 && zeroOdd * 20 < units) return TEncoding::BigEndianUnicode();
    return nullptr;
}

} // namespace

namespace {

// Without checkUtf8 a text with neither mark nor NUL bytes is taken for UTF-8 unchecked.
TSniffResult SniffEncoding(const QByteArray& bytes, bool checkUtf8) {
    TSniffResult r;
    TEncoding* found = nullptr;
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const size_t size = size_t(bytes.size());
    if (TEncoding::GetBufferEncoding(data, std::min<size_t>(size, 16), found, TEncoding::UTF8()) > 0) {
        r.Format.Encoding = found;
        r.Format.Bom = true;
        return r;
    }
    if (TEncoding* utf16 = LooksLikeUtf16(bytes)) {
        r.Format.Encoding = utf16;
        return r;
    }
    if (std::memchr(data, 0, size)) {
        r.Binary = true;
        return r;
    }
    if (!checkUtf8 || ValidUtf8(data, size)) {
        r.Format.Encoding = TEncoding::UTF8();
    } else {
        r.InvalidUtf8 = true;
        r.Format.Encoding = TEncoding::Default();
    }
    return r;
}

// The first line-break style of a text and whether another one follows; unit(i) reads code unit i.
template <class Unit> void FindBreaks(qsizetype count, Unit unit, TSniffResult& r) {
    bool first = true;
    for (qsizetype i = 0; i < count; ++i) {
        const uint32_t c = unit(i);
        if (c != '\r' && c != '\n') continue;
        vela::TVelaLineBreak b = vela::vbLF;
        if (c == '\r') {
            const bool pair = i + 1 < count && unit(i + 1) == '\n';
            b = pair ? vela::vbCRLF : vela::vbCR;
            i += pair;
        }
        if (first) {
            r.Format.LineBreak = b;
            r.HasBreaks = true;
            first = false;
        } else if (b != r.Format.LineBreak) {
            r.MixedBreaks = true;
            return;
        }
    }
}

void FindBreaks(const QByteArray& bytes, TSniffResult& r) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.constData());
    TEncoding* e = r.Format.EncodingOrDefault();
    const qsizetype start = r.Format.Bom ? qsizetype(e->GetPreamble().size()) : 0;
    if (e == TEncoding::Unicode() || e == TEncoding::BigEndianUnicode()) {
        const bool le = e == TEncoding::Unicode();
        FindBreaks((bytes.size() - start) / 2,
                   [&](qsizetype i) {
                       const uint8_t* u = p + start + 2 * i;
                       return le ? uint32_t(u[0] | (u[1] << 8)) : uint32_t((u[0] << 8) | u[1]);
                   },
                   r);
        return;
    }
    // Without a CR every break is an LF, which memchr finds out fast.
    if (!std::memchr(p, '\r', size_t(bytes.size()))) {
        r.HasBreaks = std::memchr(p, '\n', size_t(bytes.size())) != nullptr;
        return;
    }
    FindBreaks(
        bytes.size() - start, [&](qsizetype i) { return uint32_t(p[start + i]); }, r);
}

} // namespace

TSniffResult SniffFormat(const QByteArray& bytes, bool checkUtf8) {
    TSniffResult r = SniffEncoding(bytes, checkUtf8);
    if (!r.Binary) FindBreaks(bytes, r);
    return r;
}

QString TextFileProblem(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) return QStringLiteral("“%1” does not exist.").arg(path);
    if (info.isDir()) return QStringLiteral("“%1” is a folder, not a file.").arg(path);
    if (!info.isFile()) return QStringLiteral("“%1” is not a regular file.").arg(path);
    if (info.size() > kMaxFileSize)
        return QStringLiteral("“%1” is too large to open (%2 MB; at most %3 MB can be edited).")
            .arg(path)
            .arg(info.size() / (1024 * 1024))
            .arg(kMaxFileSize / (1024 * 1024));
    return {};
}

TReadResult ReadTextFile(const QString& path) {
    TReadResult r;
    r.Error = TextFileProblem(path);
    if (!r.Error.isEmpty()) return r;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        r.Error = QStringLiteral("Cannot open “%1”: %2.").arg(path, f.errorString());
        return r;
    }
    r.Bytes = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        r.Error = QStringLiteral("Cannot read “%1”: %2.").arg(path, f.errorString());
        r.Bytes.clear();
    }
    return r;
}

namespace {

bool IsUtf8(const TFileFormat& f) {
    return f.EncodingOrDefault() == TEncoding::UTF8();
}

// The UTF-8 bytes as text, without a leading mark when the format has one.
QString DecodeUtf8(const QByteArray& bytes, const TFileFormat& format) {
    const qsizetype skip = format.Bom && bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    return QString::fromUtf8(bytes.constData() + skip, bytes.size() - skip);
}

} // namespace

std::optional<QString> DecodeValidUtf8(QByteArrayView bytes, int pieces) {
    const char* p = bytes.data();
    const qsizetype n = bytes.size();
    // The pieces end after line feeds, which never fall inside a character.
    std::vector<qsizetype> ends;
    for (int k = 1; k < pieces; ++k) {
        const qsizetype from = std::max(n * k / pieces, ends.empty() ? 0 : ends.back());
        const void* lf = from < n ? std::memchr(p + from, '\n', size_t(n - from)) : nullptr;
        ends.push_back(lf ? static_cast<const char*>(lf) - p + 1 : n);
    }
    ends.push_back(n);
    const size_t count = ends.size();
    auto piece = [&](size_t k) {
        const qsizetype start = k == 0 ? 0 : ends[k - 1];
        return QByteArrayView(p + start, ends[k] - start);
    };
    auto eachPiece = [&](auto&& work) {
        std::vector<std::thread> threads;
        for (size_t k = 1; k < count; ++k) threads.emplace_back(work, k);
        work(size_t(0));
        for (std::thread& t : threads) t.join();
    };
    // First each piece is checked and its UTF-16 length counted: a unit for every byte that starts a
    // character, and a second one for the four-byte characters beyond the basic plane.
    std::vector<qsizetype> units(count, -1);
    eachPiece([&](size_t k) {
        const QByteArrayView v = piece(k);
        const auto* b = reinterpret_cast<const unsigned char*>(v.data());
        if (!ValidUtf8(b, size_t(v.size()))) return;
        qsizetype u = 0;
        for (qsizetype i = 0; i < v.size(); ++i) u += ((b[i] & 0xC0) != 0x80) + (b[i] >= 0xF0);
        units[k] = u;
    });
    if (std::find(units.begin(), units.end(), -1) != units.end()) return std::nullopt;
    std::vector<qsizetype> at(count + 1, 0);
    for (size_t k = 0; k < count; ++k) at[k + 1] = at[k] + units[k];
    QString text(at[count], Qt::Uninitialized);
    QChar* out = text.data();
    eachPiece([&](size_t k) {
        QStringDecoder decode(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        decode.appendToBuffer(out + at[k], piece(k));
    });
    return text;
}

TDecodedFile DecodeTextFile(const QString& path) {
    TDecodedFile f;
    f.Read = ReadTextFile(path);
    if (!f.Read.Error.isEmpty()) return f;
    // Checking UTF-8 goes with decoding it, piece by piece on several threads.
    f.Sniff = SniffFormat(f.Read.Bytes, false);
    if (f.Sniff.Binary || !IsUtf8(f.Sniff.Format)) return f;
    const qsizetype skip = f.Sniff.Format.Bom && f.Read.Bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    const int pieces = int(std::clamp<qsizetype>(f.Read.Bytes.size() >> 22, 1, 8));
    std::optional<QString> text = DecodeValidUtf8(QByteArrayView(f.Read.Bytes).sliced(skip), pieces);
    if (!text) {
        f.Sniff.InvalidUtf8 = true;
        f.Sniff.Format.Encoding = TEncoding::Default();
        return f;
    }
    f.Text = std::move(*text);
    f.Decoded = true;
    return f;
}

namespace {

// The length of the first lines of bytes, up to and with the last line feed; 0 when there is none. A
// UTF-16 line feed is a whole unit (at an even place after the mark), so no character is cut.
qsizetype LinesLength(const QByteArray& bytes, const TFileFormat& format) {
    TEncoding* e = format.EncodingOrDefault();
    if (e != TEncoding::Unicode() && e != TEncoding::BigEndianUnicode()) return bytes.lastIndexOf('\n') + 1;
    const bool le = e == TEncoding::Unicode();
    const qsizetype start = format.Bom ? 2 : 0;
    for (qsizetype i = start + ((bytes.size() - start) & ~qsizetype(1)) - 2; i >= start; i -= 2)
        if (bytes[le ? i : i + 1] == '\n' && bytes[le ? i + 1 : i] == 0) return i + 2;
    return 0;
}

} // namespace

TPreview ReadPreview(const QString& path, qint64 maxBytes) {
    TPreview p;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return p;
    QByteArray bytes = f.read(maxBytes);
    if (bytes.size() == maxBytes) {
        // Cut after the last whole line: the cut may split a character, which the encoding is told by.
        const qsizetype lines = LinesLength(bytes, SniffFormat(bytes).Format);
        if (lines == 0) return p;
        bytes.truncate(lines);
    }
    const TSniffResult sniff = SniffFormat(bytes);
    if (sniff.Binary) return p;
    p.Bytes = std::move(bytes);
    p.Format = sniff.Format;
    return p;
}

namespace {

// Line breaks of any style are taken while loading; the control keeps the file's own for saving.
void PrepareLoad(vela::TVelaMemo& memo, const TFileFormat& format) {
    vela::TVelaMemoOptions options = memo.Options();
    options.Include(vela::vmoAutoLineBreak);
    memo.SetOptions(options);
    memo.SetLineBreak(format.LineBreak);
}

// The view takes decoded text as UTF-16 units, which it stores as they are.
void LoadUtf16(vela::TVelaMemo& memo, const QString& text) {
    const QByteArray units =
        QByteArray::fromRawData(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    TByteView stream(units);
    memo.Lines()->LoadFromStream(stream, TEncoding::Unicode());
    memo.SetEncoding(TEncoding::UTF8());
}

} // namespace

void LoadIntoMemo(vela::TVelaMemo& memo, const QByteArray& bytes, const TFileFormat& format) {
    PrepareLoad(memo, format);
    tk::TEncoding* encoding = format.EncodingOrDefault();
    if (encoding == TEncoding::UTF8()) {
        // Qt's decoder is the faster one for large files; the view then takes the text as UTF-16.
        LoadUtf16(memo, DecodeUtf8(bytes, format));
    } else {
        TByteView stream(bytes);
        memo.Lines()->LoadFromStream(stream, encoding);
    }
    memo.SetModified(false);
}

void LoadIntoMemo(vela::TVelaMemo& memo, const TDecodedFile& file, const TFileFormat& format) {
    if (!file.Decoded) return LoadIntoMemo(memo, file.Read.Bytes, format);
    PrepareLoad(memo, format);
    LoadUtf16(memo, file.Text);
    memo.SetModified(false);
}

namespace {

// A read-only stream over decoded text that it keeps (a shared copy of the string, not its units).
class TTextStream : public tk::TCustomMemoryStream {
public:
    explicit TTextStream(QString text) : fText(std::move(text)) {
        SetPointer(const_cast<char16_t*>(reinterpret_cast<const char16_t*>(fText.utf16())), fText.size() * 2);
    }
    ~TTextStream() override {
        // A large text takes a while to free: another thread does it.
        SetPointer(nullptr, 0);
        QThreadPool::globalInstance()->start([text = std::move(fText)]() mutable { text = QString(); });
    }
    int32_t Write(const void*, int32_t) override { return 0; }

private:
    QString fText;
};

} // namespace

void LoadIntoMemoInBackground(vela::TVelaMemo& memo, const TDecodedFile& file, const TFileFormat& format) {
    if (!file.Decoded) return LoadIntoMemo(memo, file, format);
    PrepareLoad(memo, format);
    memo.SetEncoding(TEncoding::Unicode());
    memo.LoadFromStreamAsync(std::make_unique<TTextStream>(file.Text), false);
    memo.SetEncoding(TEncoding::UTF8());
    memo.SetModified(false);
}

QByteArray SaveFromMemo(vela::TVelaMemo& memo, const TFileFormat& format) {
    memo.SetLineBreak(format.LineBreak);
    tk::TEncoding* encoding = format.EncodingOrDefault();
    tk::TMemoryStream stream;
    if (encoding == TEncoding::UTF8()) {
        // The view writes UTF-16 and Qt's encoder, the faster one for large texts, makes it UTF-8.
        memo.Lines()->SetWriteBOM(false);
        memo.Lines()->SaveToStream(stream, TEncoding::Unicode());
        memo.SetEncoding(encoding);
        QByteArray bytes = format.Bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
        bytes +=
            QStringView(static_cast<const char16_t*>(stream.Memory()), qsizetype(stream.Size() / 2)).toUtf8();
        return bytes;
    }
    memo.Lines()->SetWriteBOM(format.Bom);
    memo.Lines()->SaveToStream(stream, encoding);
    return QByteArray(static_cast<const char*>(stream.Memory()), qsizetype(stream.Size()));
}

int FirstLostLine(vela::TVelaMemo& memo, const TFileFormat& format, const QByteArray& bytes) {
    tk::TEncoding* encoding = format.EncodingOrDefault();
    if (!encoding->IsSingleByte()) return 0;
    memo.SetLineBreak(format.LineBreak);
    memo.Lines()->SetWriteBOM(false);
    tk::TMemoryStream stream;
    memo.Lines()->SaveToStream(stream, TEncoding::Unicode());
    memo.SetEncoding(encoding);
    const std::u16string_view saved(static_cast<const char16_t*>(stream.Memory()), size_t(stream.Size() / 2));
    const tk::UnicodeString back =
        encoding->GetString(reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()));
    const auto [lost, unused] = std::mismatch(saved.begin(), saved.end(), back.begin(), back.end());
    (void)unused;
    if (lost == saved.end() && back.size() == saved.size()) return 0;
    const char16_t lineEnd = format.LineBreak == vela::vbCR ? u'\r' : u'\n';
    return int(std::count(saved.begin(), lost, lineEnd)) + 1;
}

} // namespace velapad
