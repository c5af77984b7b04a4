// The velapad window's commands, run off screen with prompts answered from a queue: opening and saving
// in every encoding and line-break style, safe saving, reloading, unsaved changes, bad input, search.
#include "PadWindow.h"
#include "SafeSave.h"

#include "toolkit/qt/QtConvert.h"
#include "toolkit/qt/QtTestApp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace velapad;
using tk::qt::FromQString;
using tk::qt::ToQString;

namespace {

QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

class Velapad : public ::testing::Test {
protected:
    void SetUp() override {
        QtTestApp();
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<TPadWindow>(&prompts, dir.filePath(QStringLiteral("settings.ini")));
    }
    void TearDown() override {
        // Whatever a test leaves modified is dropped without a question.
        for (int i = 0; i < window->DocumentCount(); ++i) window->Document(i)->Memo().SetModified(false);
        window.reset();
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString p = Path(name);
        WriteBytes(p, bytes);
        return p;
    }
    vela::TVelaMemo& Memo() { return window->Current()->Memo(); }
    QString Text() { return ToQString(Memo().Text()); }
    void Insert(int32_t at, const QString& s) {
        Memo().SetSelStart(at);
        Memo().SetSelLength(0);
        Memo().SetSelText(FromQString(s));
    }

    QTemporaryDir dir;
    TQueuedPrompts prompts;
    std::unique_ptr<TPadWindow> window;
};

// ---- encodings and line breaks ----

struct TFormatCase {
    const char* name;
    QStringConverter::Encoding encoding; // System stands for Windows-1252 (Latin-1 text only)
    QByteArray bom;
    QString lineBreak;
    const char* encodingText;
    const char* breakText;
};

QByteArray Encode(const TFormatCase& c, const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\n"), c.lineBreak);
    if (c.encoding == QStringConverter::System) return t.toLatin1();
    QStringEncoder enc(c.encoding);
    return c.bom + QByteArray(enc(t));
}

const TFormatCase kFormats[] = {
    {"utf8_lf", QStringConverter::Utf8, {}, "\n", "UTF-8", "LF"},
    {"utf8_bom_crlf", QStringConverter::Utf8, "\xEF\xBB\xBF", "\r\n", "UTF-8 with BOM", "CRLF"},
    {"utf8_cr", QStringConverter::Utf8, {}, "\r", "UTF-8", "CR"},
    {"utf16le_bom_crlf", QStringConverter::Utf16LE, "\xFF\xFE", "\r\n", "UTF-16 LE with BOM", "CRLF"},
    {"utf16le_lf", QStringConverter::Utf16LE, {}, "\n", "UTF-16 LE", "LF"},
    {"utf16be_bom_lf", QStringConverter::Utf16BE, "\xFE\xFF", "\n", "UTF-16 BE with BOM", "LF"},
    {"utf16be_crlf", QStringConverter::Utf16BE, {}, "\r\n", "UTF-16 BE", "CRLF"},
    {"cp1252_lf", QStringConverter::System, {}, "\n", "Windows-1252", "LF"},
};

TEST_F(Velapad, EveryEncodingAndLineBreakOpensEditsAndSavesByteExact) {
    // Latin-1 letters only, so the same text exists in the 8-bit encoding; tabs and a final break.
    const QString text = QStringLiteral("caf\u00e9 au lait\n\tindented line\n\nlast line\n");
    for (const TFormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        const QByteArray original = Encode(c, text);
        const QString path = Write(QString::fromLatin1(c.name) + QStringLiteral(".txt"), original);
        ASSERT_TRUE(window->OpenFile(path)) << prompts.Told.join('\n').toStdString();
        EXPECT_EQ(window->EncodingText(), QLatin1String(c.encodingText));
        EXPECT_EQ(window->LineBreakText(), QLatin1String(c.breakText));
        EXPECT_EQ(ToQString(Memo().getParString(0)), QStringLiteral("caf\u00e9 au lait"));
        EXPECT_FALSE(window->Current()->Modified());

        // Saving an unchanged file gives back its bytes.
        ASSERT_TRUE(window->Save());
        EXPECT_EQ(ReadBytes(path), original);

        Insert(0, QStringLiteral("\u00fcber "));
        Insert(Memo().CharCount(), QStringLiteral("end\n"));
        EXPECT_TRUE(window->Current()->Modified());
        ASSERT_TRUE(window->Save());
        EXPECT_FALSE(window->Current()->Modified());
        EXPECT_EQ(ReadBytes(path), Encode(c, QStringLiteral("\u00fcber ") + text + QStringLiteral("end\n")));
        ASSERT_TRUE(window->CloseDocument(window->IndexOfPath(path)));
    }
    EXPECT_TRUE(prompts.Asked.isEmpty());
}

TEST_F(Velapad, EncodingAndLineBreakChangedFromTheStatusBarApplyOnSave) {
    const QString path = Write(QStringLiteral("convert.txt"), "one\ntwo\n");
    ASSERT_TRUE(window->OpenFile(path));
    const auto& choices = EncodingChoices();
    const auto be = std::find_if(choices.begin(), choices.end(),
                                 [](const TEncodingChoice& c) { return c.Name == QLatin1String("UTF-16 BE with BOM"); });
    ASSERT_NE(be, choices.end());
    window->SetEncoding(*be);
    window->SetLineBreak(vela::vbCRLF);
    EXPECT_TRUE(window->Current()->Modified());
    EXPECT_EQ(window->EncodingText(), QLatin1String("UTF-16 BE with BOM"));
    ASSERT_TRUE(window->Save());
    EXPECT_EQ(ReadBytes(path), QByteArray("\xFE\xFF\0o\0n\0e\0\r\0\n\0t\0w\0o\0\r\0\n", 22));
}

TEST_F(Velapad, ControlCharactersOtherThanBreaksSurviveASave) {
    QByteArray bytes("esc \x1b[1m bold\x1b[0m, bell \x07, form feed \x0c, codes \x01\x02\x03\x1f end\n");
    const QString path = Write(QStringLiteral("codes.txt"), bytes);
    ASSERT_TRUE(window->OpenFile(path));
    Insert(0, QStringLiteral("x"));
    ASSERT_TRUE(window->Save());
    EXPECT_EQ(ReadBytes(path), "x" + bytes);
}

} // namespace
