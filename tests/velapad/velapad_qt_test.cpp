// The velapad window's commands, run off screen with prompts answered from a queue: opening and saving
// in every encoding and line-break style, safe saving, reloading, unsaved changes, bad input, search,
// the gutter and folding bar, the edit commands, copying and exporting as HTML and RTF.
#include "PadWindow.h"
#include "SafeSave.h"
#include "UndoFile.h"

#include "VelaMemo/folding_gutter/VelaGutter.h"
#include "VelaMemo/folding_gutter/vmCollapseHandler.h"
#include "VelaMemo/highlighters/CPPHilit.h"
#include "VelaMemo/toolkit/headless/HeadlessServices.h"
#include "VelaMemo/toolkit/qt/QtConvert.h"
#include "toolkit/qt/QtTestApp.h"
#include "VelaMemo/toolkit/qt/QtWindows.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace velapad;
using tk::qt::FromQString;
using tk::qt::ToQString;

// Failure messages show strings as text.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
QT_END_NAMESPACE

namespace {

// A file that cannot be opened reads as empty, so a missing file and an empty one look the same
// here; tests for which the difference matters check QFileInfo::exists as well.
QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The ASSERT needs a function returning void, and it leaves only this helper: the calling test
// runs on after a failure. An existing file is truncated in place, so it keeps its inode and
// permissions, and the bytes are flushed when f goes out of scope.
void WriteBytes(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

// Gives each test its own temporary folder, queue of answers and window, with the settings file
// inside that folder so that no test sees another's settings. Tests fill prompts.Answers before a
// command that asks, then compare prompts.Asked and prompts.Told with what they expect. The
// helpers act on the window's current document, so a change of tab changes what they read and
// write.
class Velapad : public ::testing::Test {
protected:
    // Qt needs its application object before the first widget is created, so QtTestApp() has to
    // run before the window is made.
    void SetUp() override {
        QtTestApp();
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<TPadWindow>(&prompts, dir.filePath(QStringLiteral("settings.ini")));
    }
    void TearDown() override {
        // Whatever a test leaves modified is dropped without a question.
        for (int i = 0; i < window->DocumentCount(); ++i) window->Document(i)->Memo().SetModified(false);
        // The window goes while the prompts it points to still exist.
        window.reset();
    }
    QString Path(const QString& name) const { return dir.filePath(name); }
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString p = Path(name);
        WriteBytes(p, bytes);
        return p;
    }
    // Looked up anew at each call, so it follows the current tab. It needs an open document, and a
    // reference kept from it stays with the old one when the tab changes.
    vela::TVelaMemo& Memo() { return window->Current()->Memo(); }
    // "start..end caret c".
    QString Selection() {
        // SelStart is the caret's end of the selection and SelLength is signed. After a forward
        // search for the match 15..18 the caret is 18 and the length -3, so other = 15 and the
        // result is "15..18 caret 18"; after a backward search the caret is 15 and the length 3.
        const int32_t caret = Memo().SelStart(), other = caret + Memo().SelLength();
        return QStringLiteral("%1..%2 caret %3")
            .arg(std::min(caret, other))
            .arg(std::max(caret, other))
            .arg(caret);
    }
    // The memo gives its breaks as CR LF whatever the file uses, so expected texts are written
    // with \r\n even for files saved with LF.
    QString Text() { return ToQString(Memo().Text()); }
    // The zero length drops any selection first, as SetSelText would otherwise replace it.
    // Positions count a line break as two, and the caret and the old selection are not put back.
    void Insert(int32_t at, const QString& s) {
        Memo().SetSelStart(at);
        Memo().SetSelLength(0);
        Memo().SetSelText(FromQString(s));
    }

    // Members are destroyed in reverse order, so the window declared last goes before the prompts
    // it points to and the folder that holds its settings.
    QTemporaryDir dir;
    // Asked and Told grow through the whole test, so a test that counts the messages of one step
    // clears Told before it. Answers is a queue taken from the front, one entry for each question.
    TQueuedPrompts prompts;
    std::unique_ptr<TPadWindow> window;
};

// ---- encodings and line breaks ----

struct TFormatCase {
    // Used both as the trace label and as the file's base name, so it must be unique in the table.
    const char* name;
    QStringConverter::Encoding encoding; // System stands for Windows-1252 (Latin-1 text only)
    // Empty when the file has no byte order mark; the window must then report the encoding without
    // "with BOM".
    QByteArray bom;
    QString lineBreak;
    // The exact wording expected from EncodingText(), and below it from LineBreakText().
    const char* encodingText;
    const char* breakText;
};

// Builds the expected bytes without using the window, so that it can check both reading and
// writing. Breaks are replaced before encoding, so each becomes whole code units: "a\n" in the
// utf16be_crlf row turns into "a\r\n" and then into 00 61 00 0D 00 0A.
QByteArray Encode(const TFormatCase& c, const QString& text) {
    QString t = text;
    t.replace(QStringLiteral("\n"), c.lineBreak);
    // Windows-1252 and Latin-1 agree on ASCII and on U+00A0 to U+00FF, which covers the accented
    // letters used. They differ from 0x80 to 0x9F, so a text with a euro sign would come out wrong
    // here.
    if (c.encoding == QStringConverter::System) return t.toLatin1();
    QStringEncoder enc(c.encoding);
    // QStringEncoder writes no byte order mark by default, so the one from the table is put in
    // front.
    return c.bom + QByteArray(enc(t));
}

// The UTF-16 rows without a mark can be recognised by their bytes alone, since OpenFile is given
// nothing but the path.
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

// Each format goes through one round: open, save unchanged, edit at both ends, save again, close.
// Encode supplies the expected bytes for both saves.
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
        // Checks the decoded text itself: a file misread as another 8-bit encoding could still be
        // written back byte for byte and pass the comparison below.
        EXPECT_EQ(ToQString(Memo().getParString(0)), QStringLiteral("caf\u00e9 au lait"));
        EXPECT_FALSE(window->Current()->Modified());

        // Saving an unchanged file gives back its bytes.
        ASSERT_TRUE(window->Save());
        EXPECT_EQ(ReadBytes(path), original);

        // Text put at the very start shows that a byte order mark stays in front of it, and the
        // break added at the end must come out in the file's own style. CharCount is read after
        // the first insertion, so it is the new end.
        Insert(0, QStringLiteral("\u00fcber "));
        Insert(Memo().CharCount(), QStringLiteral("end\n"));
        EXPECT_TRUE(window->Current()->Modified());
        ASSERT_TRUE(window->Save());
        EXPECT_FALSE(window->Current()->Modified());
        EXPECT_EQ(ReadBytes(path), Encode(c, QStringLiteral("\u00fcber ") + text + QStringLiteral("end\n")));
        ASSERT_TRUE(window->CloseDocument(window->IndexOfPath(path)));
    }
    // Each document was saved before it was closed, so no round had a reason to ask.
    EXPECT_TRUE(prompts.Asked.isEmpty());
}

TEST_F(Velapad, EncodingAndLineBreakChangedFromTheStatusBarApplyOnSave) {
    const QString path = Write(QStringLiteral("convert.txt"), "one\ntwo\n");
    ASSERT_TRUE(window->OpenFile(path));
    const auto& choices = EncodingChoices();
    // The choice is looked up by its shown name, so the test does not depend on the order of the
    // list.
    const auto be = std::find_if(choices.begin(), choices.end(), [](const TEncodingChoice& c) {
        return c.Name == QLatin1String("UTF-16 BE with BOM");
    });
    ASSERT_NE(be, choices.end());
    // Neither call touches the text, yet the document must count as modified, or the new format
    // could be lost on closing without a question.
    window->SetEncoding(*be);
    window->SetLineBreak(vela::vbCRLF);
    EXPECT_TRUE(window->Current()->Modified());
    EXPECT_EQ(window->EncodingText(), QLatin1String("UTF-16 BE with BOM"));
    ASSERT_TRUE(window->Save());
    // The length is given because the zero bytes would end a C string early. It is 2 bytes of mark
    // plus ten code units, "one", CR, LF, "two", CR, LF, of 2 bytes each: 22.
    EXPECT_EQ(ReadBytes(path), QByteArray("\xFE\xFF\0o\0n\0e\0\r\0\n\0t\0w\0o\0\r\0\n", 22));
}

// The lone byte E9 before a line feed is not valid UTF-8, which is why the file opens as
// Windows-1252.
TEST_F(Velapad, AnEightBitEncodingThatCannotStoreTheTextRefusesToSave) {
    const QString path = Write(QStringLiteral("eight.txt"), "caf\xe9\nok\n");
    ASSERT_TRUE(window->OpenFile(path));
    ASSERT_EQ(window->EncodingText(), QLatin1String("Windows-1252"));
    // Opening such a file gives a notice of its own, which must not be counted with the refusal
    // below.
    prompts.Told.clear();
    Insert(Memo().getParsOffset(1), QStringLiteral("\u03a9 \u20ac"));
    EXPECT_FALSE(window->Save());
    ASSERT_EQ(prompts.Told.size(), 1);
    EXPECT_TRUE(prompts.Told[0].contains(QStringLiteral("line 2"))) << prompts.Told[0].toStdString();
    // The refusal must come before the file is touched: the old bytes are whole and the document
    // stays modified.
    EXPECT_EQ(ReadBytes(path), "caf\xe9\nok\n");
    EXPECT_TRUE(window->Current()->Modified());

    // The euro sign is in Windows-1252: without the omega the text saves.
    Memo().SetSelStart(Memo().getParsOffset(1));
    // Two positions: the omega and the space after it.
    Memo().SetSelLength(2);
    Memo().ClearSelection();
    ASSERT_TRUE(window->Save());
    // The euro sign is the single byte 80 in Windows-1252, where Latin-1 has no euro sign at all.
    EXPECT_EQ(ReadBytes(path), "caf\xe9\n\x80ok\n");
}

TEST_F(Velapad, ControlCharactersOtherThanBreaksSurviveASave) {
    // Escape, bell, form feed and other codes below 0x20 are text to be kept here, and must not
    // make the file count as binary or be taken for line breaks.
    QByteArray bytes("esc \x1b[1m bold\x1b[0m, bell \x07, form feed \x0c, codes \x01\x02\x03\x1f end\n");
    const QString path = Write(QStringLiteral("codes.txt"), bytes);
    ASSERT_TRUE(window->OpenFile(path));
    // An edit makes the save write a changed text, so the codes are checked in more than an
    // untouched file.
    Insert(0, QStringLiteral("x"));
    ASSERT_TRUE(window->Save());
    EXPECT_EQ(ReadBytes(path), "x" + bytes);
}

} // namespace

namespace {

// ---- saving ----

TEST_F(Velapad, SaveReplacesTheFileKeepingItsPermissionsAndLeavesNoTemporaryFile) {
    // The rounds share one file name. WriteBytes keeps the mode left by the round before, so each
    // round sets its own, and chmod, unlike creation, is not subject to the umask.
    for (const mode_t mode : {mode_t(0640), mode_t(0755), mode_t(0600)}) {
        SCOPED_TRACE(mode);
        const QString path = Write(QStringLiteral("perm.sh"), "echo hi\n");
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        struct stat before {};
        // Taken before the save, to compare the inode afterwards.
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
        ASSERT_TRUE(window->OpenFile(path));
        Insert(0, QStringLiteral("#!/bin/sh\n"));
        ASSERT_TRUE(window->Save());
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &after), 0);
        // The mask drops the file type from st_mode and keeps the permission bits together with
        // set-user, set-group and sticky.
        EXPECT_EQ(after.st_mode & 07777, mode);
        // A different inode shows that a new file took the old one's name. Such a file starts with
        // its own permissions, so the old ones have to be carried over, which the check above
        // covers.
        EXPECT_NE(after.st_ino, before.st_ino) << "written in place rather than renamed over";
        EXPECT_EQ(ReadBytes(path), "#!/bin/sh\necho hi\n");
        ASSERT_TRUE(window->CloseDocument(window->IndexOfPath(path)));
    }
    // Hidden files are listed too, so a temporary file whose name starts with a dot would be
    // found. The window's settings file is expected beside the saved one.
    const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    EXPECT_EQ(left, (QStringList{QStringLiteral("perm.sh"), QStringLiteral("settings.ini")}));
}

TEST_F(Velapad, SaveKeepsTheOwnerWhenAllowed) {
    // Without root the chown below would fail, so there would be nothing to test.
    if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
    const QString path = Write(QStringLiteral("owned.txt"), "theirs\n");
    const QByteArray name = QFile::encodeName(path);
    // Numeric ids work whether or not an account with that number exists.
    ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
    ASSERT_TRUE(window->OpenFile(path));
    Insert(0, QStringLiteral("still "));
    ASSERT_TRUE(window->Save());
    struct stat after {};
    ASSERT_EQ(::stat(name.constData(), &after), 0);
    // A file newly created by root belongs to root, so a save that replaces the file must give the
    // new one to the former owner and group.
    EXPECT_EQ(after.st_uid, 65534u);
    EXPECT_EQ(after.st_gid, 65534u);
}

// Renaming a new file over the link's own path would turn the link into a plain file and leave the
// target old, so the link has to be followed before the replacement.
TEST_F(Velapad, SavingThroughASymbolicLinkReplacesTheTargetAndKeepsTheLink) {
    const QString target = Write(QStringLiteral("target.txt"), "old\n");
    const QString link = Path(QStringLiteral("link.txt"));
    ASSERT_TRUE(QFile::link(target, link));
    ASSERT_TRUE(window->OpenFile(link));
    Insert(0, QStringLiteral("new "));
    ASSERT_TRUE(window->Save());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadBytes(target), "new old\n");
}

TEST_F(Velapad, SavingToAPlaceThatCannotBeWrittenSaysSoAndKeepsTheText) {
    // Root may write anywhere in the temporary folder; /sys refuses new files to everybody.
    QString place = QStringLiteral("/sys/velapad-test.txt");
    if (::geteuid() != 0) {
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("ro")));
        // Creating a file needs write permission on its folder, so a folder of mode 0555 refuses
        // everybody but root.
        ASSERT_EQ(::chmod(QFile::encodeName(Path(QStringLiteral("ro"))).constData(), 0555), 0);
        place = Path(QStringLiteral("ro/file.txt"));
    }
    window->NewDocument();
    Insert(0, QStringLiteral("precious words\n"));
    EXPECT_FALSE(window->SaveAs(place));
    // One failure, one message: it must say that saving failed and that the text is kept.
    ASSERT_EQ(prompts.Told.size(), 1);
    EXPECT_TRUE(prompts.Told[0].startsWith(QStringLiteral("Cannot save"))) << prompts.Told[0].toStdString();
    EXPECT_TRUE(prompts.Told[0].contains(QStringLiteral("kept")));
    EXPECT_EQ(Text(), QStringLiteral("precious words\r\n"));
    EXPECT_TRUE(window->Current()->Modified());
    // The failed path must not become the document's path, or the next Save would go straight to a
    // place that does not work.
    EXPECT_TRUE(window->Current()->Path().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(place));
}

TEST_F(Velapad, WriteFileSafelyRefusesAFolderAndLeavesItAlone) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("sub")));
    // WriteFileSafely returns an empty string for success and otherwise the text of the error, so
    // a non-empty result means that it refused.
    EXPECT_FALSE(WriteFileSafely(Path(QStringLiteral("sub")), "x").isEmpty());
    EXPECT_TRUE(QFileInfo(Path(QStringLiteral("sub"))).isDir());
}

// Runs in stages that build on each other: no history by default, a history kept on request, a
// matching one accepted on opening, a stale one deleted, and last a link in its place. The setting
// stays on from the second stage to the end.
TEST_F(Velapad, AKeptUndoHistoryIsRestoredWithItsFileAndDroppedWhenTheFileChanged) {
    const QString path = Write(QStringLiteral("kept.txt"), "one\n");
    const QString history = UndoFilePath(path);
    // The history lies beside its file as a hidden file: a dot, the full name with its suffix,
    // then ".velapad-undo".
    EXPECT_EQ(history, Path(QStringLiteral(".kept.txt.velapad-undo")));
    // A mode stricter than the usual default, so that a history created with default permissions
    // would show up as more open than its file.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    ASSERT_TRUE(window->OpenFile(path));
    Insert(0, QStringLiteral("x"));
    ASSERT_TRUE(window->Save());
    EXPECT_FALSE(QFileInfo::exists(history)) << "kept only when asked for";

    window->SetKeepUndoHistory(true);
    // The text has not changed since the last save, yet this save must still write the history.
    ASSERT_TRUE(window->Save());
    ASSERT_TRUE(QFileInfo::exists(history));
    // The mask keeps Qt's user, group and other bits and drops the separate owner bits above them.
    EXPECT_EQ(QFileInfo(history).permissions() & 0x0FFF, QFileInfo(path).permissions() & 0x0FFF)
        << "as private as the file";
    ASSERT_TRUE(window->CloseAll());

    ASSERT_TRUE(window->OpenFile(path));
    // Silence means that the history fitted the file; a mismatch would be told, as it is further
    // down.
    EXPECT_TRUE(prompts.Told.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(history));
    ASSERT_TRUE(window->CloseAll());

    // Changed while no document is open, so only the comparison on opening can notice that the
    // history no longer belongs to this text.
    WriteBytes(path, "changed elsewhere\n");
    ASSERT_TRUE(window->OpenFile(path));
    ASSERT_EQ(prompts.Told.size(), 1);
    EXPECT_TRUE(prompts.Told[0].contains(QStringLiteral("undo history"))) << prompts.Told[0].toStdString();
    // The stale history is deleted, as its steps would no longer fit the text. This also frees the
    // name for the link made below.
    EXPECT_FALSE(QFileInfo::exists(history));

    // A link planted where the history goes is not written through.
    const QString victim = Write(QStringLiteral("victim.txt"), "untouched");
    ASSERT_TRUE(QFile::link(victim, history));
    Insert(0, QStringLiteral("y"));
    ASSERT_TRUE(window->Save());
    EXPECT_EQ(ReadBytes(victim), "untouched");
}

// ---- unsaved changes, reload, files changed on disk ----

TEST_F(Velapad, ClosingAModifiedDocumentAsksAndFollowsTheAnswer) {
    const QString path = Write(QStringLiteral("notes.txt"), "keep\n");
    ASSERT_TRUE(window->OpenFile(path));
    Insert(0, QStringLiteral("more "));

    // Each assignment replaces the whole queue, so an answer left unused cannot leak into the next
    // step.
    prompts.Answers = {QStringLiteral("cancel")};
    EXPECT_FALSE(window->CloseDocument(0));
    EXPECT_EQ(window->DocumentCount(), 1);
    EXPECT_EQ(ReadBytes(path), "keep\n");

    prompts.Answers = {QStringLiteral("save")};
    EXPECT_TRUE(window->CloseDocument(0));
    EXPECT_EQ(window->DocumentCount(), 0);
    EXPECT_EQ(ReadBytes(path), "more keep\n");

    // Opened again because the close above went through; this time the answer is "discard", given
    // to CloseAll.
    ASSERT_TRUE(window->OpenFile(path));
    Insert(0, QStringLiteral("gone "));
    prompts.Answers = {QStringLiteral("discard")};
    EXPECT_TRUE(window->CloseAll());
    EXPECT_EQ(ReadBytes(path), "more keep\n");
    // One question for each of the three closes, all worded the same. Opening and saving added
    // none.
    EXPECT_EQ(prompts.Asked, QStringList(3, QStringLiteral("unsaved notes.txt")));
}

TEST_F(Velapad, SavingANewTextOnCloseAsksForAName) {
    window->NewDocument();
    Insert(0, QStringLiteral("fresh"));
    const QString path = Path(QStringLiteral("fresh.txt"));
    // Two questions follow each other here: what to do with the changes, then the name. The empty
    // string is a cancelled file dialog, which must cancel the close as well.
    prompts.Answers = {QStringLiteral("save"), QString()};
    EXPECT_FALSE(window->CloseAll()) << "cancelling the name keeps the window";
    prompts.Answers = {QStringLiteral("save"), path};
    EXPECT_TRUE(window->CloseAll());
    EXPECT_EQ(ReadBytes(path), "fresh");
    // Index 1 is the name question of the first, cancelled attempt, because Asked keeps the
    // questions of both attempts.
    EXPECT_TRUE(prompts.Asked[1].startsWith(QStringLiteral("save as ")));
}

// Each check has to remember which state of the file was last offered, and the window's own saves
// must update that state as well.
TEST_F(Velapad, AFileChangedOnDiskIsOfferedForReloadOncePerChange) {
    const QString path = Write(QStringLiteral("watched.txt"), "first\n");
    ASSERT_TRUE(window->OpenFile(path));
    window->CheckDiskChanges();
    EXPECT_TRUE(prompts.Asked.isEmpty()) << "an unchanged file is not offered";

    // The new text also has another length, so the change can be seen even where the time stamp is
    // too coarse to move between two quick writes.
    WriteBytes(path, "second version\n");
    prompts.Answers = {QStringLiteral("no")};
    window->CheckDiskChanges();
    EXPECT_EQ(Text(), QStringLiteral("first\r\n"));
    // The file is the same as at the refusal, so this check must add no question; the count stays
    // at 1.
    window->CheckDiskChanges();
    EXPECT_EQ(prompts.Asked.size(), 1) << "a refused change is not offered again";

    // The file changes again, so the earlier refusal no longer holds. With "local " typed into the
    // text the question now warns about the modified state, and "yes" gives up that edit.
    WriteBytes(path, "third version, longer\n");
    Insert(0, QStringLiteral("local "));
    prompts.Answers = {QStringLiteral("yes")};
    window->CheckDiskChanges();
    EXPECT_EQ(prompts.Asked.last(), QStringLiteral("reload modified watched.txt"));
    EXPECT_EQ(Text(), QStringLiteral("third version, longer\r\n"));
    EXPECT_FALSE(window->Current()->Modified());

    // The window's own save is no change on disk.
    Insert(0, QStringLiteral("mine "));
    ASSERT_TRUE(window->Save());
    window->CheckDiskChanges();
    // Still the two questions from above: one refused, one accepted.
    EXPECT_EQ(prompts.Asked.size(), 2);
}

// Reload returns false only when the user refuses it. With no edits there is nothing to lose, so
// it goes ahead without a question.
TEST_F(Velapad, ReloadAsksOnlyWhenTheTextIsModified) {
    const QString path = Write(QStringLiteral("r.txt"), "disk\n");
    ASSERT_TRUE(window->OpenFile(path));
    EXPECT_TRUE(window->Reload());
    EXPECT_TRUE(prompts.Asked.isEmpty());
    Insert(0, QStringLiteral("edit "));
    prompts.Answers = {QStringLiteral("no")};
    EXPECT_FALSE(window->Reload());
    EXPECT_EQ(Text(), QStringLiteral("edit disk\r\n"));
    prompts.Answers = {QStringLiteral("yes")};
    EXPECT_TRUE(window->Reload());
    EXPECT_EQ(Text(), QStringLiteral("disk\r\n"));

    // The caret stays where it was, as far as the new text reaches.
    Memo().SetSelStart(3);
    // Reloading puts in a whole new text, which could send the caret to the start; it has to be
    // set back afterwards.
    EXPECT_TRUE(window->Reload());
    EXPECT_EQ(Memo().SelStart(), 3);
    WriteBytes(path, "d");
    EXPECT_TRUE(window->Reload());
    // The file is now one character long, so the caret at 3 is brought back to the new end, 1.
    EXPECT_EQ(Memo().SelStart(), 1);
}

// ---- bad input ----

TEST_F(Velapad, BadInputGivesAClearMessageAndOpensNothing) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // The literal is split after \x7f because a following E would be read as a hex digit. The
    // length 20 is given because of the zeros: 4 bytes for \x7f and ELF, 3 small codes, 9 zeros
    // and the last 4.
    Write(QStringLiteral("binary.bin"), QByteArray("\x7f"
                                                   "ELF\x02\x01\x01\0\0\0\0\0\0\0\0\0\x03\0>\0",
                                                   20));
    {
        QFile big(Path(QStringLiteral("big.txt")));
        ASSERT_TRUE(big.open(QIODevice::WriteOnly));
        // One gibibyte by size alone, so the file must be refused by its length and not after an
        // attempt to read it.
        ASSERT_TRUE(big.resize(qint64(1) << 30)); // sparse: takes no room on disk
    }
    struct TBad {
        const char* name;
        // A fragment of the message, enough to show that the right reason is given.
        const char* says;
    };
    const TBad cases[] = {
        {"folder", "is a folder"}, {"missing.txt", "does not exist"},   {"binary.bin", "binary file"},
        {"big.txt", "too large"},  {"/dev/zero", "not a regular file"}, // reading it would never end
    };
    for (const TBad& c : cases) {
        SCOPED_TRACE(c.name);
        prompts.Told.clear();
        const QString name = QString::fromLatin1(c.name);
        // A name starting with a slash is taken as it stands; the others lie in the temporary
        // folder.
        EXPECT_FALSE(window->OpenFile(name.startsWith('/') ? name : Path(name)));
        ASSERT_EQ(prompts.Told.size(), 1);
        EXPECT_TRUE(prompts.Told[0].contains(QLatin1String(c.says))) << prompts.Told[0].toStdString();
        // A refused file must not leave an empty tab behind.
        EXPECT_EQ(window->DocumentCount(), 0);
    }
}

TEST_F(Velapad, AFileWithoutReadPermissionIsRefusedWithTheReason) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every file";
    const QString path = Write(QStringLiteral("secret.txt"), "x");
    // Mode 0 takes away even the owner's right to read. The file was written before, while that
    // was still allowed.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0), 0);
    EXPECT_FALSE(window->OpenFile(path));
    ASSERT_EQ(prompts.Told.size(), 1);
    EXPECT_TRUE(prompts.Told[0].startsWith(QStringLiteral("Cannot open"))) << prompts.Told[0].toStdString();
}

TEST_F(Velapad, InvalidUtf8OpensAsEightBitTextWithANoticeAndSavesItsBytesBack) {
    // E9, E8 and FF stand where UTF-8 allows no such bytes. The bytes 81, 8D, 8F, 90 and 9D have
    // no character in Windows-1252, so they are the hard part of the round trip: replaced by a
    // question mark they would be lost on saving.
    const QByteArray bytes("caf\xe9 cr\xe8me \x80\x81\x8d\x8f\x90\x9d\xff\n");
    const QString path = Write(QStringLiteral("latin.txt"), bytes);
    ASSERT_TRUE(window->OpenFile(path));
    EXPECT_EQ(window->EncodingText(), QLatin1String("Windows-1252"));
    ASSERT_EQ(prompts.Told.size(), 1);
    EXPECT_TRUE(prompts.Told[0].contains(QLatin1String("not valid UTF-8")));
    // Ten characters, "café crème", stop short of the bytes that have no agreed character.
    EXPECT_EQ(ToQString(Memo().getParString(0)).left(10), QStringLiteral("caf\u00e9 cr\u00e8me"));
    Insert(0, QStringLiteral("!"));
    ASSERT_TRUE(window->Save());
    EXPECT_EQ(ReadBytes(path), "!" + bytes);
}

TEST_F(Velapad, MixedLineBreaksAreToldAndSavedInTheStyleOfTheFirstBreak) {
    struct TMixed {
        // The file as written by the test, and the bytes expected after opening and saving it
        // without an edit.
        QByteArray bytes, saved;
        const char* style;
    };
    // The first break decides: "a\nb\r\nc\rd" starts with LF, so the CR LF and the CR become LF
    // too. The third case is UTF-16 LE, 2 bytes of mark and four units of 2 bytes, 10 in all, with
    // the mark in a literal of its own because the letter a would be read as part of \xfe.
    const TMixed cases[] = {
        {"a\r\nb\nc\r\n", "a\r\nb\r\nc\r\n", "CRLF"},
        {"a\nb\r\nc\rd", "a\nb\nc\nd", "LF"},
        {QByteArray("\xff\xfe"
                    "a\0\r\0b\0\n\0",
                    10),
         QByteArray("\xff\xfe"
                    "a\0\r\0b\0\r\0",
                    10),
         "CR"},
    };
    for (const TMixed& c : cases) {
        SCOPED_TRACE(c.style);
        prompts.Told.clear();
        // The rounds reuse one name, so each document is closed at the end of its round; otherwise
        // the next OpenFile would meet a tab that is already open.
        const QString path = Write(QStringLiteral("mixed.txt"), c.bytes);
        ASSERT_TRUE(window->OpenFile(path));
        EXPECT_EQ(window->LineBreakText(), QLatin1String(c.style));
        ASSERT_EQ(prompts.Told.size(), 1);
        EXPECT_TRUE(prompts.Told[0].contains(QStringLiteral("mixed"))) << prompts.Told[0].toStdString();
        ASSERT_TRUE(window->Save());
        EXPECT_EQ(ReadBytes(path), c.saved);
        ASSERT_TRUE(window->CloseDocument(0));
    }
}

TEST_F(Velapad, EmptyFilesAndFilesWithoutAFinalBreakKeepTheirShape) {
    // An empty file must stay at zero bytes, and no final break may be added to a text without
    // one. "a\r\nb" also checks that its only break keeps its style.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("no final break"), QByteArray("a\r\nb")}) {
        SCOPED_TRACE(bytes.toStdString());
        const QString path = Write(QStringLiteral("shape.txt"), bytes);
        ASSERT_TRUE(window->OpenFile(path));
        ASSERT_TRUE(window->Save());
        EXPECT_EQ(ReadBytes(path), bytes);
        ASSERT_TRUE(window->CloseDocument(0));
    }
}

// ---- arguments, tabs, recent files ----

TEST_F(Velapad, ArgumentsAreRelativeToTheCallersFolderAndAMissingOneIsANewFile) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("work")));
    Write(QStringLiteral("work/a.txt"), "alpha\n");
    // The second argument stands for the folder the program was called from, so "../b.cpp" leads
    // from work back to the temporary folder. That file does not exist and must open as a new one
    // without a message.
    window->OpenArguments({QStringLiteral("a.txt"), QStringLiteral("../b.cpp"), QStringLiteral("a.txt")},
                          Path(QStringLiteral("work")));
    ASSERT_EQ(window->DocumentCount(), 2) << "a file named twice opens once";
    EXPECT_EQ(window->Document(0)->Path(), Path(QStringLiteral("work/a.txt")));
    // The path is stored with "work/.." resolved, which is also needed to recognise the same file
    // under two spellings.
    EXPECT_EQ(window->Document(1)->Path(), Path(QStringLiteral("b.cpp")));
    // The type comes from the name alone here, since there is no file to read yet.
    EXPECT_EQ(window->Document(1)->FileType(), QStringLiteral("C++"));
    EXPECT_EQ(window->Document(0)->FileType(), QStringLiteral("Plain text"));
    window->SetCurrent(1);
    Insert(0, QStringLiteral("int main() {}\n"));
    ASSERT_TRUE(window->Save());
    // The first save creates the file under the name given as argument, without asking for one.
    EXPECT_EQ(ReadBytes(Path(QStringLiteral("b.cpp"))), "int main() {}\n");
    EXPECT_TRUE(prompts.Told.isEmpty());
}

TEST_F(Velapad, RecentFilesAndViewSettingsOutliveTheWindow) {
    const QString a = Write(QStringLiteral("a.txt"), "a"), b = Write(QStringLiteral("b.txt"), "b");
    ASSERT_TRUE(window->OpenFile(a));
    ASSERT_TRUE(window->OpenFile(b));
    // Opening a again moves it to the front of the recent files and adds no second entry, hence
    // the expected order a, b.
    ASSERT_TRUE(window->OpenFile(a));
    window->SetWordWrap(true);
    window->Zoom(3);
    window->close();
    // The new window is constructed before the assignment destroys the old one, so the settings
    // must be in the file by the end of close() and not first in the destructor.
    window = std::make_unique<TPadWindow>(&prompts, Path(QStringLiteral("settings.ini")));
    EXPECT_EQ(window->RecentFiles(), (QStringList{a, b}));
    EXPECT_TRUE(window->WordWrap());
    // Word wrap and zoom belong to the window, so a document made later has to receive them too.
    window->NewDocument();
    EXPECT_TRUE(Memo().WordWrap());
    EXPECT_EQ(Memo().Font()->Size(), window->EffectiveFontSize());
}

TEST_F(Velapad, DroppedLocalFilesOpenAndGoneRecentFilesLeaveTheList) {
    const QString a = Write(QStringLiteral("drop.txt"), "dropped\n");
    // Only the local file opens; the web address is passed over, leaving one document.
    window->OpenUrls({QUrl::fromLocalFile(a), QUrl(QStringLiteral("https://example.org/x.txt"))});
    ASSERT_EQ(window->DocumentCount(), 1);
    EXPECT_EQ(window->Current()->Path(), a);
    EXPECT_EQ(window->RecentFiles(), QStringList{a});
    ASSERT_TRUE(window->CloseAll());
    ASSERT_TRUE(QFile::remove(a));
    // The failed opening is what takes the missing file off the list: it was still there after the
    // file was removed.
    EXPECT_FALSE(window->OpenFile(a));
    EXPECT_TRUE(window->RecentFiles().isEmpty());
}

TEST_F(Velapad, ClosingTheWindowAsksAboutEveryModifiedDocumentAndCanBeCancelled) {
    window->show();
    window->NewDocument();
    Insert(0, QStringLiteral("first"));
    window->NewDocument();
    Insert(0, QStringLiteral("second"));
    // The current document is asked about first. "discard" closes Untitled 2, and "cancel" at
    // Untitled 1 stops the close, so one document is left.
    prompts.Answers = {QStringLiteral("discard"), QStringLiteral("cancel")};
    EXPECT_FALSE(window->close());
    EXPECT_EQ(window->DocumentCount(), 1);
    prompts.Answers = {QStringLiteral("discard")};
    EXPECT_TRUE(window->close());
    EXPECT_EQ(window->DocumentCount(), 0);
    // Untitled 1 appears twice, once for the cancelled attempt and once for the second close.
    EXPECT_EQ(prompts.Asked,
              (QStringList{QStringLiteral("unsaved Untitled 2"), QStringLiteral("unsaved Untitled 1"),
                           QStringLiteral("unsaved Untitled 1")}));
}

TEST_F(Velapad, ColoursFollowTheDesktopPaletteUnlessLightOrDarkIsChosen) {
    window->NewDocument();
    // The application's palette is shared by all tests in the process, so a copy is kept and put
    // back at the end.
    const QPalette desktop = QApplication::palette();
    EXPECT_EQ(Memo().Color(), tk::qt::FromQColor(desktop.color(QPalette::Base)));
    EXPECT_EQ(Memo().Font()->Color(), tk::qt::FromQColor(desktop.color(QPalette::Text)));
    window->SetColourScheme(TColourScheme::Dark);
    EXPECT_EQ(Memo().Color(), tk::qt::FromQColor(QColor(0x1e, 0x1f, 0x22)));
    window->SetColourScheme(TColourScheme::Light);
    EXPECT_EQ(Memo().Color(), tk::qt::FromQColor(Qt::white));

    // A new desktop palette reaches the text when the window follows the desktop.
    window->SetColourScheme(TColourScheme::FollowDesktop);
    QPalette night = desktop;
    night.setColor(QPalette::Base, QColor(0x10, 0x20, 0x30));
    QApplication::setPalette(night);
    // Qt tells the widgets of a new palette through events, which have to be delivered before the
    // colour can be checked.
    QApplication::processEvents();
    EXPECT_EQ(Memo().Color(), tk::qt::FromQColor(QColor(0x10, 0x20, 0x30)));
    QApplication::setPalette(desktop);
}

TEST_F(Velapad, TheFoldingBarAndItsSignsStandOutOnEveryPalette) {
    window->NewDocument();
    const QPalette desktop = QApplication::palette();
    QPalette night = desktop;
    night.setColor(QPalette::Base, QColor(0x20, 0x20, 0x20));
    night.setColor(QPalette::Text, QColor(0xe0, 0xe0, 0xe0));
    night.setColor(QPalette::Highlight, QColor(0x30, 0x60, 0x90));
    // Lightness as in HSL, from 0 for black to 255 for white; only brightness is compared, not
    // hue.
    auto lightness = [](tk::TColor c) { return tk::qt::ToQColor(c).lightness(); };
    // The bar as drawn: its pen masked onto the background.
    auto masked = [](tk::TColor pen, tk::TColor background) { return pen & background; };
    // The dark desktop comes last because its palette stays set until after the loop, so the first
    // two schemes run on the original one.
    const std::pair<const char*, TColourScheme> schemes[] = {
        {"light", TColourScheme::Light},
        {"dark", TColourScheme::Dark},
        {"a dark desktop", TColourScheme::FollowDesktop}};
    for (const auto& [what, scheme] : schemes) {
        SCOPED_TRACE(what);
        if (scheme == TColourScheme::FollowDesktop) QApplication::setPalette(night);
        window->SetColourScheme(scheme);
        QApplication::processEvents();
        vela::TvmCollapseHandler& bar = window->Current()->FoldingBar();
        const int base = lightness(Memo().Color());
        const int drawn = lightness(masked(bar.BarPen()->Color(), Memo().Color()));
        // Masking can only clear bits, so the drawn bar is no lighter than the background, which
        // leaves little room on a dark one: with a base of 0x20 the lightness is 32, and a
        // difference of 25 needs a drawn bar of 7 or less.
        EXPECT_GE(base - drawn, 25) << "the bar against the text's background";
        // The sign boxes stay white in every scheme, so their strokes must be dark even where the
        // text is light.
        EXPECT_LE(lightness(bar.CollapseSignPen()->Color()), 80) << "the strokes of the white sign boxes";
    }
    QApplication::setPalette(desktop);
    window->SetColourScheme(TColourScheme::Light);
    // The light scheme brings back the library's own colour after the adjustments for dark
    // backgrounds.
    EXPECT_EQ(window->Current()->FoldingBar().BarPen()->Color(), tk::clSkyBlue);
}

TEST_F(Velapad, HighlightColoursFitADarkBackgroundAndComeBackOnALightOne) {
    window->SetColourScheme(TColourScheme::Light);
    ASSERT_TRUE(window->OpenFile(Write(QStringLiteral("dark.cpp"), "int a; // note\nchar* s = \"x\";\n")));
    auto* cpp = dynamic_cast<vela::TCPPHighlighter*>(Memo().Highlighter());
    ASSERT_NE(cpp, nullptr);
    // Remembered on the light scheme, to be compared exactly after going to dark and back.
    const tk::TColor comment = cpp->CommentSingleLine()->Foreground(), box = cpp->Strings()->Background();
    auto lightness = [](tk::TColor c) { return tk::qt::ToQColor(c).lightness(); };
    window->SetColourScheme(TColourScheme::Dark);
    EXPECT_GE(lightness(cpp->CommentSingleLine()->Foreground()), 150) << "comments readable on dark";
    EXPECT_LE(lightness(cpp->Strings()->Background()), 100) << "string boxes that do not glare";
    // A background of -1 means that the style has no colour of its own; turning it into a real
    // dark colour would paint boxes behind every keyword.
    EXPECT_EQ(cpp->CPPKeywords()->Background(), -1) << "the text's own colour stays so";
    // Another highlighter chosen on dark gets dark colours too; back on light, the light ones return.
    window->SetFileType(QStringLiteral("Plain text"));
    window->SetFileType(QStringLiteral("C++"));
    // Changing the type changes the memo's highlighter, so the pointer is fetched again and the
    // old one is no longer used.
    cpp = dynamic_cast<vela::TCPPHighlighter*>(Memo().Highlighter());
    ASSERT_NE(cpp, nullptr);
    EXPECT_GE(lightness(cpp->CommentSingleLine()->Foreground()), 150);
    window->SetColourScheme(TColourScheme::Light);
    EXPECT_EQ(cpp->CommentSingleLine()->Foreground(), comment);
    EXPECT_EQ(cpp->Strings()->Background(), box);
}

TEST_F(Velapad, TheKeyboardFocusGoesToTheControlOfTheShownTab) {
    const QString a = Write(QStringLiteral("a.txt"), "a"), b = Write(QStringLiteral("b.txt"), "b");
    window->show();
    QApplication::setActiveWindow(window.get());
    // Qt gives the focus widget only for the active window, so the checks below mean nothing until
    // the window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(window->OpenFile(a));
    ASSERT_TRUE(window->OpenFile(b));
    EXPECT_EQ(QApplication::focusWidget(), tk::qt::ClientWidget(window->Document(1)->Memo().Handle()));
    window->SetCurrent(0);
    QWidget* client = tk::qt::ClientWidget(window->Document(0)->Memo().Handle());
    EXPECT_EQ(QApplication::focusWidget(), client);

    // The window's shortcuts work while the control has the focus.
    Insert(0, QStringLiteral("typed "));
    // The key goes to the text's control and not to the window, so the save shows that the control
    // does not swallow the shortcut.
    QTest::keyClick(client, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(ReadBytes(a), "typed a");
    QTest::keyClick(client, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(window->Current(), window->Document(1));
}

TEST_F(Velapad, TheStatusShowsLineColumnModeAndTheTitleTheModifiedState) {
    const QString path = Write(QStringLiteral("pos.txt"), "one\ntwo three\n");
    ASSERT_TRUE(window->OpenFile(path));
    EXPECT_EQ(window->Title(), QStringLiteral("pos.txt — velapad"));
    Memo().SetSelStart(5 + 4); // "one" CR LF counts five positions
    // Both numbers count from 1: position 9 is offset 4 in the second paragraph, which gives Ln 2,
    // Col 5.
    EXPECT_EQ(window->PositionText(), QStringLiteral("Ln 2, Col 5"));
    EXPECT_EQ(window->ModeText(), QStringLiteral("INS"));
    window->ToggleOverwrite();
    EXPECT_EQ(window->ModeText(), QStringLiteral("OVR"));
    Insert(0, QStringLiteral("x"));
    EXPECT_EQ(window->Title(), QStringLiteral("pos.txt* — velapad"));
    // Permissions change after the file was opened, so the title has to look at the file again.
    // Root may write to it in spite of the mode, hence no check of the mark for root.
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0444), 0);
    if (::geteuid() != 0) {
        EXPECT_EQ(window->Title(), QStringLiteral("pos.txt* [read-only] — velapad"));
    }
    window->GoToLine(99);
    // A number past the end goes to the last line. The text ends in a break, so that is the empty
    // third line.
    EXPECT_EQ(window->PositionText(), QStringLiteral("Ln 3, Col 1"));
    prompts.Answers = {QStringLiteral("2")};
    // Without an argument the line number is asked for and arrives as text from the queue.
    window->GoToLine();
    EXPECT_EQ(window->PositionText(), QStringLiteral("Ln 2, Col 1"));
}

} // namespace

namespace {

// ---- search ----

struct TFindCase {
    const char* what;
    const char16_t* text;
    const char* pattern;
    TSearchOptions options;
    // Searching forward, the first position where a match may start; searching backward, the
    // position at or before which it must end. With "foo foo foo" and from 7 the backward match is
    // 4..7, as the one at 8 ends too late.
    int32_t from;
    bool backward;
    int32_t start, length; // start -1: no match
};

TEST(VelapadSearch, PlainAndRegularExpressionSearchFindTheSameWay) {
    // The three flags are, in order, match case, whole word and regular expression.
    const TSearchOptions plain, matchCase{true, false, false}, word{false, true, false},
        regex{false, false, true}, regexCase{true, false, true}, regexWord{false, true, true};
    // Positions count UTF-16 units: in "x😀y" the pattern ".y" starts at 1 and is 3 long, because
    // the smiley takes two units. For whole words an underscore counts as part of the word, so in
    // "food foo_x foo" only the one at 11 is left. A pattern that can match nothing, such as "x*"
    // on "abc", counts as no match, as a zero-length result would select nothing.
    const TFindCase cases[] = {
        {"plain ignores case", u"a Foo foo", "foo", plain, 0, false, 2, 3},
        {"plain matches case", u"a Foo foo", "foo", matchCase, 0, false, 6, 3},
        {"plain starts at from", u"foo foo", "foo", plain, 1, false, 4, 3},
        {"plain whole word skips parts", u"food foo_x foo", "foo", word, 0, false, 11, 3},
        {"plain whole word takes non-Latin letters as word", u"\u00e9foo foo", "foo", word, 0, false, 5, 3},
        {"plain backward ends at from", u"foo foo foo", "foo", plain, 7, true, 4, 3},
        {"plain backward nothing before", u"foo", "foo", plain, 2, true, -1, 0},
        {"plain no match", u"abc", "x", plain, 0, false, -1, 0},
        {"regex groups and classes", u"x = 42; y = 7;", "[a-z] = (\\d+)", regex, 1, false, 8, 5},
        {"regex caseless", u"ABC", "b", regex, 0, false, 1, 1},
        {"regex with case", u"ABC", "b", regexCase, 0, false, -1, 0},
        {"regex whole word", u"cat concat cat", "cat", regexWord, 1, false, 11, 3},
        {"regex lines are anchors", u"a\r\nbb\r\n", "^b+$", regex, 0, false, 3, 2},
        {"regex empty matches select nothing", u"abc", "x*", regex, 0, false, -1, 0},
        {"regex backward", u"a1 b2 c3", "[a-z]\\d", regex, 8, true, 6, 2},
        {"regex beyond the basic plane", u"x\U0001F600y", ".y", regex, 0, false, 1, 3},
    };
    for (const TFindCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTextSearch s;
        // Prepare returns the text of an error, so an empty string means that the pattern is
        // ready.
        ASSERT_TRUE(s.Prepare(QString::fromUtf8(c.pattern), c.options).isEmpty());
        const TMatch m = s.Find(c.text, c.from, c.backward);
        EXPECT_EQ(m.Start, c.start);
        // With no match expected, Start must be -1 and Length has no meaning.
        if (c.start >= 0) {
            EXPECT_EQ(m.Length, c.length);
        }
    }
}

TEST(VelapadSearch, ReplacementsExpandGroupsOnlyForRegularExpressions) {
    const std::u16string text = u"key=value";
    TTextSearch s;
    ASSERT_TRUE(s.Prepare(QStringLiteral("(\\w+)=(\\w+)"), {false, false, true}).isEmpty());
    const TMatch m = s.Find(text, 0, false);
    // $2 gives "value", $1 and ${1} give "key" and $$ a single dollar sign. $9 names a group that
    // does not exist and gives nothing, which leaves two spaces in a row, while $x is no group at
    // all and stays as typed.
    EXPECT_EQ(s.Replacement(text, m, QStringLiteral("$2=$1 ${1}$$ $9 $x")), u"value=key key$  $x");
    ASSERT_TRUE(s.Prepare(QStringLiteral("key"), {}).isEmpty());
    // After a plain Prepare on the same object, "$1" is ordinary text and must reach the document
    // unchanged.
    EXPECT_EQ(s.Replacement(text, s.Find(text, 0, false), QStringLiteral("$1")), u"$1");
}

TEST(VelapadSearch, ABrokenRegularExpressionSaysWhatIsWrong) {
    TTextSearch s;
    const QString error = s.Prepare(QStringLiteral("(unclosed"), {false, false, true});
    EXPECT_TRUE(error.startsWith(QStringLiteral("Invalid regular expression"))) << error.toStdString();
    // The text holds the pattern letter for letter, so this also shows that a failed Prepare does
    // not fall back to a plain search.
    EXPECT_FALSE(s.Find(u"(unclosed", 0, false).Found());
}

TEST_F(Velapad, FindWrapsRoundAndFindNextAndPreviousRepeatTheLastSearch) {
    ASSERT_TRUE(window->OpenFile(Write(QStringLiteral("f.txt"), "one two\nthree two\n")));
    // "one two" CR LF "three two": the matches are 4..7 and 15..18.
    for (const bool regex : {false, true}) {
        SCOPED_TRACE(regex ? "regular expression" : "plain");
        const TSearchOptions options{false, false, regex};
        // Position 12 lies inside "three", between the two matches, so the first forward search
        // must land on 15..18.
        Memo().SetSelStart(12);
        EXPECT_TRUE(window->Find(QStringLiteral("two"), options));
        EXPECT_EQ(Selection(), QStringLiteral("15..18 caret 18"));
        EXPECT_EQ(ToQString(Memo().SelText()), QStringLiteral("two"));
        EXPECT_TRUE(window->FindNext());
        EXPECT_EQ(Selection(), QStringLiteral("4..7 caret 7")) << "wrapped to the start";
        EXPECT_TRUE(window->FindPrevious());
        // A backward search leaves the caret at the start of the match, so that the next step back
        // does not find the same match again; a forward search leaves it at the end for the same
        // reason.
        EXPECT_EQ(Selection(), QStringLiteral("15..18 caret 15")) << "wrapped to the end";
        EXPECT_TRUE(window->FindPrevious());
        EXPECT_EQ(Selection(), QStringLiteral("4..7 caret 4"));
        EXPECT_FALSE(window->Find(QStringLiteral("four"), options));
        EXPECT_EQ(Selection(), QStringLiteral("4..7 caret 4")) << "a failed search keeps the selection";
    }

    prompts.Told.clear();
    // A broken pattern returns false like a miss, but is also told once.
    EXPECT_FALSE(window->Find(QStringLiteral("[oops"), {false, false, true}));
    EXPECT_EQ(prompts.Told.size(), 1);
}

// The library's dialogs answer from a queue while a test runs.
class THeadlessDialogsInUse {
public:
    // The dialog service is one global pointer. It is kept here and put back by the destructor, so
    // even a test that stops at a failed ASSERT leaves the former service in place.
    THeadlessDialogsInUse() : fKept(tk::DialogService()) { tk::SetDialogService(&Dialogs); }
    ~THeadlessDialogsInUse() { tk::SetDialogService(fKept); }
    tk::THeadlessDialogs Dialogs;

private:
    // Borrowed: the object neither owns nor deletes the service it replaced.
    tk::IDialogService* fKept;
};

QAction* MenuCommand(QWidget& window, const QString& text) {
    // Compares the whole caption, ampersand included, and searches all levels of children. The
    // first match wins, and a caption that does not occur gives null, so callers check before use.
    for (QAction* a : window.findChildren<QAction*>())
        if (a->text() == text) return a;
    return nullptr;
}

TEST_F(Velapad, TheSearchMenuRunsTheLibrarysFindAndReplaceOnTheTextShown) {
    THeadlessDialogsInUse service;
    const tk::THeadlessDialogs& dialogs = service.Dialogs;
    ASSERT_TRUE(window->OpenFile(Write(QStringLiteral("a.txt"), "one two\nthree two\n")));
    QAction* find = MenuCommand(*window, QStringLiteral("&Find"));
    QAction* replace = MenuCommand(*window, QStringLiteral("&Replace"));
    ASSERT_TRUE(find && replace && MenuCommand(*window, QStringLiteral("Find &Next")));
    EXPECT_EQ(find->shortcut(), QKeySequence(QKeySequence::Find));

    // The find dialog searches plainly from the caret, and Find Next and Previous repeat its search;
    // a miss is told and keeps the selection.
    Memo().SetSelStart(0);
    find->trigger();
    // The dialog stays open while the text is worked on, so it is driven below through its own
    // methods rather than through a queued answer.
    ASSERT_EQ(dialogs.OpenFinds(), std::vector<tk::TFindDialog*>{window->FindDialog()});
    window->FindDialog()->SetFindText(u"TWO");
    window->FindDialog()->Find();
    EXPECT_EQ(ToQString(Memo().SelText()), QStringLiteral("two"));
    EXPECT_EQ(Memo().SelPar(), 0);
    EXPECT_TRUE(window->FindNext());
    EXPECT_EQ(Memo().SelPar(), 1);
    // The dialog's search stops at the end of the text, where the find bar's search would wrap
    // round to the first match.
    EXPECT_FALSE(window->FindNext());
    ASSERT_FALSE(dialogs.Calls().empty());
    EXPECT_EQ(dialogs.Calls().back().Kind, u"message");
    EXPECT_EQ(dialogs.Calls().back().Text, u"Search string 'TWO' not found");
    EXPECT_EQ(Memo().SelPar(), 1);
    EXPECT_TRUE(window->FindPrevious());
    EXPECT_EQ(Memo().SelPar(), 0);

    // A search of the find bar is what Find Next repeats after it.
    EXPECT_TRUE(window->Find(QStringLiteral("t\\w+e"), {false, false, true}));
    // Only "three" has a t followed by word characters up to an e; \w does not cross the line
    // break.
    EXPECT_EQ(ToQString(Memo().SelText()), QStringLiteral("three"));
    EXPECT_TRUE(window->FindNext());
    EXPECT_EQ(ToQString(Memo().SelText()), QStringLiteral("three")) << "the only match, wrapped round to";

    // The dialogs act on the tab shown when their button is pressed.
    ASSERT_TRUE(window->OpenFile(Write(QStringLiteral("b.txt"), "two two")));
    replace->trigger();
    // The same dialog serves every tab, so it must look up the current document when a button is
    // pressed.
    tk::TReplaceDialog& r = *window->ReplaceDialog();
    r.SetFindText(u"two");
    r.SetReplaceText(u"2");
    r.SetOptions({tk::frDown, tk::frReplaceAll});
    r.Replace();
    EXPECT_EQ(Text(), QStringLiteral("2 2"));
    window->SetCurrent(0);
    // The first tab also holds "two" twice, so a replacement in the wrong document would show
    // here.
    EXPECT_EQ(Text(), QStringLiteral("one two\r\nthree two\r\n"));

    // Nothing to search in: find and replace are off.
    window->NewDocument();
    // The enabled states are computed by this call, so it has to run before they are read.
    window->UpdateEditActions();
    EXPECT_FALSE(find->isEnabled());
    EXPECT_FALSE(replace->isEnabled());
}

TEST_F(Velapad, ReplaceAndReplaceAllEditTheText) {
    ASSERT_TRUE(window->OpenFile(Write(QStringLiteral("r.txt"), "int a = 1;\nint b = 22;\n")));
    const TSearchOptions regex{true, false, true};
    // In "$2L" the group number ends at the L, so "int a = 1" becomes "long a = 1L". The result is
    // the number of replacements, 0 when nothing matches.
    EXPECT_EQ(
        window->ReplaceAll(QStringLiteral("int (\\w) = (\\d+)"), QStringLiteral("long $1 = $2L"), regex), 2);
    EXPECT_EQ(Text(), QStringLiteral("long a = 1L;\r\nlong b = 22L;\r\n"));
    EXPECT_EQ(window->ReplaceAll(QStringLiteral("nothing"), QStringLiteral("x"), {}), 0);

    // Replace changes the selected match only, then selects the next one.
    Memo().SetSelStart(0);
    // True here means that a match was found and selected; the text is still unchanged.
    EXPECT_TRUE(window->Replace(QStringLiteral("long"), QStringLiteral("short"), {}));
    EXPECT_EQ(Text(), QStringLiteral("long a = 1L;\r\nlong b = 22L;\r\n")) << "no match was selected yet";
    EXPECT_TRUE(window->Replace(QStringLiteral("long"), QStringLiteral("short"), {}));
    EXPECT_EQ(Text(), QStringLiteral("short a = 1L;\r\nlong b = 22L;\r\n"));
    // "short a = 1L;" is 13 long and its break counts two, so the next "long" starts at 15 and
    // ends at 19.
    EXPECT_EQ(Selection(), QStringLiteral("15..19 caret 19"));
    EXPECT_TRUE(window->Current()->Modified());
}

} // namespace

// ---- gutter, folding bar, edit commands, export ----

namespace {

// The number of blocks each paragraph lies in.
std::vector<int> Levels(vela::TVelaMemo& memo) {
    std::vector<int> out;
    // A text ending in a break has one more, empty paragraph, so each list of levels has an entry
    // for it.
    for (int32_t p = 0; p < memo.ParagraphCount(); ++p) out.push_back(int(memo.GetBlocksStates(p).size()));
    return out;
}

TEST_F(Velapad, TheGutterAndTheFoldingBarStandBesideEveryTextAndFollowTheView) {
    window->show();
    window->NewDocument();
    TPadDocument& doc = *window->Current();
    // Lets the pending layout happen, since the positions and widths below are only settled after
    // it.
    QApplication::processEvents();
    vela::TVelaGutter& gutter = doc.Gutter();
    EXPECT_EQ(gutter.VelaMemo(), &Memo());
    EXPECT_EQ(gutter.Parent(), Memo().Parent());
    EXPECT_TRUE(gutter.Visible());
    EXPECT_TRUE(gutter.LineNumbers());
    EXPECT_GT(gutter.Width(), 0);
    EXPECT_EQ(Memo().Left(), gutter.Left() + gutter.Width()) << "the text starts where the gutter ends";
    EXPECT_EQ(Memo().CollapseHandler(), &doc.FoldingBar());
    // The margin with the bar shown, to check that hiding the bar narrows it and showing it again
    // gives exactly this value.
    const int32_t barMargin = Memo().LeftMargin();

    window->SetGutterNumbers(TGutterNumbers::Paragraphs);
    EXPECT_TRUE(gutter.ParagraphNumbers());
    EXPECT_FALSE(gutter.LineNumbers());
    window->SetGutterNumbers(TGutterNumbers::None);
    EXPECT_FALSE(gutter.Visible());
    QApplication::processEvents();
    EXPECT_EQ(Memo().Left(), 0) << "the text takes the hidden gutter's room";
    window->SetFoldingBar(false);
    EXPECT_EQ(Memo().CollapseHandler(), nullptr);
    EXPECT_LT(Memo().LeftMargin(), barMargin);

    // The choices outlive the window and reach new texts.
    window->close();
    // The first window has been closed, so the choices can only come from the settings file.
    window = std::make_unique<TPadWindow>(&prompts, Path(QStringLiteral("settings.ini")));
    EXPECT_EQ(window->GutterNumbers(), TGutterNumbers::None);
    EXPECT_FALSE(window->FoldingBar());
    window->NewDocument();
    EXPECT_FALSE(window->Current()->Gutter().Visible());
    EXPECT_EQ(Memo().CollapseHandler(), nullptr);
    // Applies to the document already open, not just to later ones.
    window->SetFoldingBar(true);
    EXPECT_EQ(Memo().CollapseHandler(), &window->Current()->FoldingBar());
    EXPECT_EQ(Memo().LeftMargin(), barMargin);
}

TEST_F(Velapad, TheWindowsShortcutsWorkWhereverInTheTextsPanelTheFocusIs) {
    const QString a = Write(QStringLiteral("keys.txt"), "a");
    window->show();
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    ASSERT_TRUE(window->OpenFile(a));
    Insert(0, QStringLiteral("typed "));
    // The window holding the gutter and the control takes the focus when the window gets it first.
    auto* panel = window->Current()->MemoWidget()->findChild<tk::qt::TQtClientWidget*>();
    ASSERT_NE(panel, nullptr);
    for (auto* client : window->Current()->findChildren<tk::qt::TQtClientWidget*>()) {
        client->setFocus();
        QTest::keyClick(client, Qt::Key_S, Qt::ControlModifier);
        EXPECT_EQ(ReadBytes(a), "typed a");
        // Without removing the file, the next round would read the bytes of this one and pass even
        // if its shortcut did nothing. The document is marked as modified so that there is again
        // something to save.
        ASSERT_TRUE(QFile::remove(a));
        Memo().SetModified(true);
    }
}

struct TFoldCase {
    const char* what;
    const char* text;
    // The number of blocks expected for each paragraph, including the empty one after a final
    // break.
    std::vector<int> levels;
};

TEST_F(Velapad, BraceBlocksOfCppTextsFoldAndOtherTextsHaveNone) {
    // In the nested case the three lines from "if" to its closing brace lie in both blocks and so
    // give 2, the lines of the outer braces 1, and "int z;" and the empty last paragraph 0. A
    // block must span at least two lines and be closed to count. The "} else {" line touches two
    // blocks but counts for one.
    const TFoldCase cases[] = {
        {"nested blocks", "f() {\n  if (x) {\n    y();\n  }\n}\nint z;\n", {1, 2, 2, 2, 1, 0, 0}},
        {"a block on one line does not fold", "f() { g(); }\nh() {\n}\n", {0, 1, 1, 0}},
        {"braces in comments, strings and characters do not count",
         "f() {\n  // {\n  s = \"{\"; c = '}';\n  /* }\n  { */\n}\n",
         {1, 1, 1, 1, 1, 1, 0}},
        {"a block closing where the next opens",
         "if (a) {\n  b();\n} else {\n  c();\n}\n",
         {1, 1, 1, 1, 1, 0}},
        {"an unclosed brace folds nothing", "f() {\n  g();\n", {0, 0, 0}},
    };
    for (const TFoldCase& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Write(QStringLiteral("fold.cpp"), c.text);
        ASSERT_TRUE(window->OpenFile(path));
        EXPECT_EQ(Levels(Memo()), c.levels);
        ASSERT_TRUE(window->CloseAll());
    }

    const QString path = Write(QStringLiteral("fold.cpp"), "f() {\n  a();\n  b();\n}\nint z;\n");
    ASSERT_TRUE(window->OpenFile(path));
    window->FoldAll();
    // Each entry of the list is one block around the paragraph, true when it is folded.
    EXPECT_EQ(Memo().GetBlocksStates(0), std::vector<bool>{true});
    window->UnfoldAll();
    EXPECT_EQ(Memo().GetBlocksStates(0), std::vector<bool>{false});
    // After edits the blocks are found anew.
    Insert(0, QStringLiteral("g() {\n}\n"));
    // The result is the number of blocks in the whole text: the new g and the old f.
    EXPECT_EQ(window->FindFoldBlocks(), 2);
    EXPECT_EQ(Levels(Memo()), (std::vector<int>{1, 1, 1, 1, 1, 1, 0, 0}));
    // Plain text has no blocks, braces or not.
    window->SetFileType(QStringLiteral("Plain text"));
    // Round brackets make eight zeros here, one for each paragraph; braces would make a list of 8
    // and 0.
    EXPECT_EQ(Levels(Memo()), (std::vector<int>(8, 0)));
    ASSERT_TRUE(window->OpenFile(Write(QStringLiteral("fold.txt"), "f() {\n}\n")));
    EXPECT_EQ(Levels(Memo()), (std::vector<int>{0, 0, 0}));
}

TEST_F(Velapad, EditCommandsTakeTheirCaptionsAndEnabledStatesFromTheLibrarysEditActions) {
    ASSERT_TRUE(window->OpenFile(Write(QStringLiteral("edit.txt"), "one two")));
    // The lookup uses the caption with its ampersand, so it fails if the library's wording
    // changes.
    QAction* cut = window->EditAction(QStringLiteral("Cu&t"));
    QAction* undo = window->EditAction(QStringLiteral("&Undo"));
    QAction* del = window->EditAction(QStringLiteral("&Delete"));
    ASSERT_TRUE(cut && undo && del && window->EditAction(QStringLiteral("Select &all")));
    EXPECT_EQ(cut->shortcut(), QKeySequence(QKeySequence::Cut));
    EXPECT_FALSE(cut->isEnabled()) << "nothing is selected";
    EXPECT_FALSE(undo->isEnabled());
    Memo().SetSelStart(0);
    Memo().SetSelLength(4);
    // The selection was set from code, so the states are refreshed by hand before they are
    // checked.
    window->UpdateEditActions();
    EXPECT_TRUE(cut->isEnabled());
    cut->trigger();
    EXPECT_EQ(Text(), QStringLiteral("two"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("one "));
    // No refresh is called after the cut: running a command must update the states by itself.
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(cut->isEnabled()) << "the cut took the selection";
    undo->trigger();
    EXPECT_EQ(Text(), QStringLiteral("one two"));
    Memo().SetSelStart(3);
    // Positions 3 to 7 are the space and "two", so "one" remains.
    Memo().SetSelLength(4);
    window->UpdateEditActions();
    del->trigger();
    EXPECT_EQ(Text(), QStringLiteral("one"));
}

TEST_F(Velapad, CopyAsHtmlOrRtfPutsTheFormattedTextBesideThePlainText) {
    ASSERT_TRUE(window->OpenFile(Write(QStringLiteral("copy.cpp"), "int a = 1; // <one>\n")));
    Memo().SelectAll();
    window->CopyAsHtml();
    // The clipboard owns this object and replaces it with the next copy, so the pointer is fetched
    // again after CopyAsRtf.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasHtml());
    // The angle brackets must be escaped in the HTML form, while the plain text beside it keeps
    // them as typed.
    EXPECT_TRUE(data->html().contains(QStringLiteral("&lt;one&gt;"))) << data->html().toStdString();
    EXPECT_TRUE(data->text().startsWith(QStringLiteral("int a = 1; // <one>")));
    window->CopyAsRtf();
    data = QGuiApplication::clipboard()->mimeData();
    ASSERT_TRUE(data->hasFormat(QStringLiteral("text/rtf")));
    EXPECT_TRUE(data->data(QStringLiteral("text/rtf")).startsWith("{\\rtf"));
    EXPECT_TRUE(data->text().startsWith(QStringLiteral("int a = 1;")));
}

// Every brace opened is closed again, outside escapes.
bool BalancedRtf(const QByteArray& rtf) {
    int depth = 0;
    for (qsizetype i = 0; i < rtf.size(); ++i) {
        // A backslash takes the next byte with it, so the escapes for a brace and for a backslash
        // are not counted. In "{a\}b}" the depth goes to 1, the escaped brace is skipped, and the
        // last one brings it back to 0.
        if (rtf[i] == '\\')
            ++i;
        else if (rtf[i] == '{')
            ++depth;
        else if (rtf[i] == '}' && --depth < 0)
            return false;
    }
    // Early closing has been refused above: "}{" would also sum to 0, but fails at its first byte.
    return depth == 0;
}

TEST_F(Velapad, ExportWritesWholeHtmlAndRtfFilesAndSaysWhenItCannot) {
    const QString source =
        Write(QStringLiteral("export.cpp"), "int main() { return 1 < 2; } // \xC3\xA9t\xC3\xA9\n");
    ASSERT_TRUE(window->OpenFile(source));
    const QString html = Path(QStringLiteral("out.html"));
    ASSERT_TRUE(window->ExportHtml(html));
    const QByteArray page = ReadBytes(html);
    EXPECT_TRUE(page.contains("<html") || page.contains("<HTML")) << page.toStdString();
    EXPECT_TRUE(page.contains("</html>") || page.contains("</HTML>"));
    // The source contains "1 < 2", so a bare " < " in the page would mean that the text was not
    // escaped.
    EXPECT_TRUE(page.contains("&lt;") && !page.contains(" < ")) << page.toStdString();
    EXPECT_TRUE(page.contains("\xC3\xA9t\xC3\xA9") || page.contains("&#233;t&#233;")) << "the text in UTF-8";

    // Without a path the user is asked, the file's name with the format's suffix offered.
    prompts.Answers = {Path(QStringLiteral("out.rtf"))};
    ASSERT_TRUE(window->ExportRtf());
    // The format's suffix is added to the full name, export.cpp.rtf, so the offered name cannot be
    // that of the source file.
    EXPECT_EQ(prompts.Asked.last(), QStringLiteral("save as ") + source + QStringLiteral(".rtf"));
    const QByteArray rtf = ReadBytes(Path(QStringLiteral("out.rtf")));
    EXPECT_TRUE(rtf.startsWith("{\\rtf")) << rtf.toStdString();
    EXPECT_TRUE(BalancedRtf(rtf));
    EXPECT_TRUE(rtf.contains("return"));
    // An empty name is a cancelled dialog: the export returns false.
    prompts.Answers = {QString()};
    EXPECT_FALSE(window->ExportHtml()) << "cancelled";

    // A place that cannot be written is told; the files beside it stay as they were.
    const QString folder = Path(QStringLiteral("folder.html"));
    // A folder of that name makes the export fail even for root, which a permission would not.
    ASSERT_TRUE(QDir().mkdir(folder));
    prompts.Told.clear();
    EXPECT_FALSE(window->ExportHtml(folder));
    EXPECT_EQ(prompts.Told.size(), 1);
    EXPECT_TRUE(QFileInfo(folder).isDir());
    // Hidden files are included, so a temporary file left behind by the failed export would be
    // found.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).filter(QStringLiteral(".tmp")),
              QStringList());
}

TEST_F(Velapad, ExportAsPdfPrintsTheTextIntoAWholeFile) {
    const QString source = Write(QStringLiteral("print.cpp"), "int main() {\n    return 0;\n}\n");
    ASSERT_TRUE(window->OpenFile(source));
    const QString pdf = Path(QStringLiteral("out.pdf"));
    ASSERT_TRUE(window->ExportPdf(pdf));
    // Only the signature at the start is compared, as the rest of a PDF depends on fonts and on
    // the Qt used.
    EXPECT_TRUE(ReadBytes(pdf).startsWith("%PDF"));
    // A place that cannot be written is told, and no file is left.
    prompts.Told.clear();
    // The folder "missing" does not exist, so the file cannot be created by any user.
    EXPECT_FALSE(window->ExportPdf(Path(QStringLiteral("missing/out.pdf"))));
    EXPECT_EQ(prompts.Told.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(Path(QStringLiteral("missing/out.pdf"))));
}

} // namespace
