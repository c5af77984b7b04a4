// Opening files: a large one shows its first lines at once and is read in the background, and the
// program's --exit-after-first-paint run that times the start.
#include "FileFormat.h"
#include "PadWindow.h"

#include "VelaMemo/toolkit/qt/QtConvert.h"
#include "VelaMemo/toolkit/qt/QtWindows.h"
#include "toolkit/qt/QtTestApp.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <gtest/gtest.h>

using namespace velapad;
using tk::qt::ToQString;

namespace {

// An unreadable file gives no bytes, so a comparison with the expected text fails instead of
// crashing.
QByteArray ReadBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "line 000001\n" and so on: 12 bytes a line.
QByteArray NumberedLines(int count) {
    QByteArray out;
    for (int i = 1; i <= count; ++i) out += "line " + QByteArray::number(i).rightJustified(6, '0') + '\n';
    return out;
}

class VelapadLargeFile : public ::testing::Test {
protected:
    void SetUp() override {
        // Qt needs its application object before the first widget, so this comes before the window
        // is made.
        QtTestApp();
        ASSERT_TRUE(dir.isValid());
        // The limit is shared by all documents, so it is remembered here and put back in TearDown.
        fSavedSize = TPadDocument::BackgroundLoadSize();
        // Every file of these tests is large.
        TPadDocument::SetBackgroundLoadSize(1024);
        // Prompts go to a recorder that the tests read through Told, and the settings file lies in
        // the temporary folder, away from the user's own.
        window = std::make_unique<TPadWindow>(&prompts, dir.filePath(QStringLiteral("settings.ini")));
    }
    void TearDown() override {
        // Clears the modified marks, so no document counts as having unsaved text when the window
        // goes.
        for (int i = 0; i < window->DocumentCount(); ++i) window->Document(i)->Memo().SetModified(false);
        window.reset();
        // A background read may outlast its window. Waiting for the pool keeps it from running
        // into the next test or past the removal of the folder.
        QThreadPool::globalInstance()->waitForDone(5000);
        TPadDocument::SetBackgroundLoadSize(fSavedSize);
    }
    // Writing to an existing name replaces its content, which the reload test relies on. The file
    // is closed on return, so the bytes are on disk before the path is used.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString p = dir.filePath(name);
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return p;
    }
    // Looks up the current document at each call, so no reference to the control of a closed
    // document is kept.
    vela::TVelaMemo& Memo() { return window->Current()->Memo(); }

    QTemporaryDir dir;
    TQueuedPrompts prompts;
    // Declared after dir and prompts, so it is destroyed before them even if TearDown did not get
    // that far.
    std::unique_ptr<TPadWindow> window;
    qint64 fSavedSize = 0;
};

TEST_F(VelapadLargeFile, ShowsItsFirstLinesReadOnlyAtOnceAndTheWholeTextOnceRead) {
    // 120 KB: more than the first lines shown at once.
    const QByteArray bytes = NumberedLines(10000);
    const QString path = Write(QStringLiteral("large.c"), bytes);
    ASSERT_TRUE(window->OpenFile(path));
    TPadDocument& doc = *window->Current();
    // OpenFile has returned while the reading still goes on; the checks up to the wait below
    // depend on this state.
    ASSERT_TRUE(doc.Loading());
    EXPECT_TRUE(Memo().ReadOnly());
    EXPECT_EQ(ToQString(Memo().getParString(0)), QStringLiteral("line 000001"));
    // The two bounds say that a useful part is shown, but not the whole.
    EXPECT_GT(Memo().ParagraphCount(), 100);
    EXPECT_LT(Memo().ParagraphCount(), 10000);
    EXPECT_EQ(window->Title(), QStringLiteral("large.c — velapad"));

    // Saving the part shown would cut the file short.
    EXPECT_FALSE(window->Save());
    ASSERT_EQ(prompts.Told.size(), 1);
    EXPECT_TRUE(prompts.Told[0].contains(QStringLiteral("still being read")))
        << prompts.Told[0].toStdString();
    // A refused save must leave the file as it was.
    EXPECT_EQ(ReadBytes(path), bytes);
    // Nor is the part shown exported as if it were the whole.
    EXPECT_FALSE(window->ExportHtml(dir.filePath(QStringLiteral("large.html"))));
    EXPECT_EQ(prompts.Told.size(), 2);
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("large.html"))));
    prompts.Told.clear();

    // The caret placed in the first lines stays there.
    Memo().SetSelStart(Memo().getParsOffset(5));
    QSignalSpy finished(&doc, &TPadDocument::LoadFinished);
    // The wait runs the event loop, for at most ten seconds, which is what lets the load come to
    // its end.
    ASSERT_TRUE(finished.wait(10000));
    // The signal's first argument carries the reason of a failure; a good load gives none.
    EXPECT_EQ(finished.first().at(0).toString(), QString());
    EXPECT_FALSE(doc.Loading());
    EXPECT_FALSE(Memo().ReadOnly());
    EXPECT_FALSE(doc.Modified());
    // Each of the 10000 lines ends in a line feed, so an empty paragraph follows the last one.
    EXPECT_EQ(Memo().ParagraphCount(), 10001);
    EXPECT_EQ(ToQString(Memo().getParString(9999)), QStringLiteral("line 010000"));
    EXPECT_EQ(Memo().SelPar(), 5);
    ASSERT_TRUE(window->Save());
    EXPECT_EQ(ReadBytes(path), bytes);
    EXPECT_TRUE(prompts.Told.isEmpty());
}

TEST_F(VelapadLargeFile, OnceReadIsEditableAtOnceWhileTheRestIsAppendedAndAJumpReadsUpToItsLine) {
    // 3.6 MB: the control appends it in several steps.
    const QByteArray bytes = NumberedLines(300000);
    const QString path = Write(QStringLiteral("appended.txt"), bytes);
    ASSERT_TRUE(window->OpenFile(path));
    TPadDocument& doc = *window->Current();
    QSignalSpy finished(&doc, &TPadDocument::LoadFinished);
    ASSERT_TRUE(finished.wait(10000));
    // Two stages are told apart here: the document has finished reading the file, while the
    // control is still appending the text it was given.
    ASSERT_TRUE(Memo().LoadingInBackground());
    EXPECT_FALSE(Memo().ReadOnly());
    EXPECT_LT(Memo().ParagraphCount(), 100000);
    // Types at the very start, so the rest has to be appended behind a text that has already
    // shifted by six characters.
    Memo().SetSelStart(0);
    Memo().SetSelText(u"typed ");
    // A line not appended yet: the text comes up to it, not to the end.
    window->GoToLine(100000);
    // GoToLine counts from 1 and SelPar from 0.
    EXPECT_EQ(Memo().SelPar(), 99999);
    EXPECT_EQ(ToQString(Memo().getParString(99999)), QStringLiteral("line 100000"));
    // Had the jump pulled in the whole text, this would be false and the jump as slow as a full
    // load.
    EXPECT_TRUE(Memo().LoadingInBackground());
    // Saving writes the whole text, the edit included.
    ASSERT_TRUE(window->Save());
    // Save first has the remaining text appended, so nothing is missing from the file.
    EXPECT_FALSE(Memo().LoadingInBackground());
    EXPECT_EQ(ReadBytes(path), "typed " + bytes);
    EXPECT_TRUE(prompts.Told.isEmpty()) << prompts.Told.join('\n').toStdString();
}

TEST_F(VelapadLargeFile, TheTextNeverBecomesTheTitleOfTheControlsWindow) {
    // Copying the whole text into the title of the control's (hidden) window on every change would
    // cost a large file three copies of itself.
    ASSERT_TRUE(window->OpenFile(Write(QStringLiteral("small.txt"), "one line\n")));
    // The title is checked after both a load and an edit, since either could have copied the text.
    Memo().SetSelText(u"typed ");
    tk::qt::TQtNativeWindow* native = tk::qt::NativeWindow(Memo().Handle());
    ASSERT_NE(native, nullptr);
    EXPECT_EQ(native->Frame()->windowTitle(), QString());
}

TEST_F(VelapadLargeFile, InEveryEncodingShowsWholeFirstLinesAndSavesItsBytesBack) {
    struct TCase {
        const char* what;
        QStringConverter::Encoding encoding;
        QByteArray mark;
    };
    // The last case has no mark, so the encoding has to be recognised from the bytes themselves.
    const TCase cases[] = {
        {"UTF-8 with a mark", QStringConverter::Utf8, "\xEF\xBB\xBF"},
        {"UTF-16 LE with a mark", QStringConverter::Utf16LE, "\xFF\xFE"},
        {"UTF-16 BE", QStringConverter::Utf16BE, {}},
    };
    // Non-ASCII letters, so a cut inside a character would show.
    QString text;
    // Each line has 15 characters: 18 bytes in UTF-8 and 30 in UTF-16. A cut at a round number of
    // bytes is therefore likely to fall inside a line.
    for (int i = 1; i <= 6000; ++i)
        text += QStringLiteral("l\u00efgne %1 \u20ac\n").arg(i, 6, 10, QLatin1Char('0'));
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The encoder writes no mark by default, so the mark is put in front by hand.
        QStringEncoder encode(c.encoding);
        const QByteArray bytes = c.mark + QByteArray(encode(text));
        const QString path = Write(QStringLiteral("enc.txt"), bytes);
        ASSERT_TRUE(window->OpenFile(path));
        TPadDocument& doc = *window->Current();
        ASSERT_TRUE(doc.Loading());
        const int32_t shown = Memo().ParagraphCount();
        EXPECT_GT(shown, 100);
        EXPECT_EQ(ToQString(Memo().getParString(shown - 2)),
                  QStringLiteral("l\u00efgne %1 \u20ac").arg(shown - 1, 6, 10, QLatin1Char('0')))
            << "the last line shown is whole";
        EXPECT_EQ(ToQString(Memo().getParString(shown - 1)), QString()) << "and nothing of the next one";
        QSignalSpy finished(&doc, &TPadDocument::LoadFinished);
        ASSERT_TRUE(finished.wait(10000));
        EXPECT_EQ(Memo().ParagraphCount(), 6001);
        // Marks the text as edited without changing it, so the saved file should equal the one
        // read, mark included.
        Memo().SetModified(true);
        ASSERT_TRUE(window->Save());
        EXPECT_EQ(ReadBytes(path), bytes);
        // The next case writes to the same path, so the document must be closed first.
        ASSERT_TRUE(window->CloseAll());
    }
    EXPECT_TRUE(prompts.Told.isEmpty()) << prompts.Told.join('\n').toStdString();
}

TEST_F(VelapadLargeFile, ThatTurnsOutBinaryWhenReadIsClosedWithTheReason) {
    QByteArray bytes = NumberedLines(10000);
    // The NUL is put into the last line, far behind the first lines shown, so opening succeeds and
    // the file is found to be binary only when the rest is read.
    bytes[bytes.size() - 3] = '\0';
    ASSERT_TRUE(window->OpenFile(Write(QStringLiteral("late.bin"), bytes)));
    QSignalSpy finished(window->Current(), &TPadDocument::LoadFinished);
    ASSERT_TRUE(finished.wait(10000));
    // Deletions put off with deleteLater are not carried out by ordinary event processing here, so
    // they are delivered by hand before the documents are counted.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(window->DocumentCount(), 0);
    ASSERT_EQ(prompts.Told.size(), 1);
    EXPECT_TRUE(prompts.Told[0].contains(QStringLiteral("binary file"))) << prompts.Told[0].toStdString();
}

TEST_F(VelapadLargeFile, ThatTurnsOutNotUtf8IsReadAsEightBitTextWithANotice) {
    // The bad byte comes after 120000 bytes of plain ASCII: E9 announces a three-byte character,
    // but a line feed follows. The first lines give no hint of it.
    const QByteArray bytes = NumberedLines(10000) + "caf\xe9\n";
    const QString path = Write(QStringLiteral("latin.txt"), bytes);
    ASSERT_TRUE(window->OpenFile(path));
    QSignalSpy finished(window->Current(), &TPadDocument::LoadFinished);
    ASSERT_TRUE(finished.wait(10000));
    ASSERT_EQ(prompts.Told.size(), 1);
    EXPECT_TRUE(prompts.Told[0].contains(QStringLiteral("not valid UTF-8"))) << prompts.Told[0].toStdString();
    EXPECT_EQ(window->EncodingText(), QStringLiteral("Windows-1252"));
    EXPECT_EQ(ToQString(Memo().getParString(10000)), QStringLiteral("caf\u00e9"));
    Memo().SetModified(true);
    ASSERT_TRUE(window->Save());
    // The file must be saved in the encoding it was read in: a single E9, not the C3 A9 of UTF-8.
    EXPECT_EQ(ReadBytes(path), bytes);
}

TEST_F(VelapadLargeFile, ReadAgainShowsItsTextUntilTheNewOneComesAndKeepsItWhenThatFails) {
    const QByteArray bytes = NumberedLines(10000);
    const QString path = Write(QStringLiteral("again.txt"), bytes);
    ASSERT_TRUE(window->OpenFile(path));
    TPadDocument& doc = *window->Current();
    // One spy serves the three loads; each wait needs a new signal, not one already recorded.
    QSignalSpy finished(&doc, &TPadDocument::LoadFinished);
    ASSERT_TRUE(finished.wait(10000));

    Write(QStringLiteral("again.txt"), bytes + "line 010001\n");
    ASSERT_TRUE(window->Reload());
    EXPECT_TRUE(doc.Loading());
    // Unlike the first opening, a reload does not cut the view down to the first lines: 10000
    // lines and the empty last paragraph stay until the new text arrives.
    EXPECT_EQ(Memo().ParagraphCount(), 10001) << "the text read before, all of it";
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(Memo().ParagraphCount(), 10002);

    QByteArray binary = bytes;
    // The NUL is now near the start. Either way the outcome is a failed reload, and LoadFinished
    // is still sent for it.
    binary[100] = '\0';
    Write(QStringLiteral("again.txt"), binary);
    ASSERT_TRUE(window->Reload());
    ASSERT_TRUE(finished.wait(10000));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A failed first reading closes the document, but a failed reload must keep it, with the 10002
    // paragraphs read before and open to editing again.
    ASSERT_EQ(window->DocumentCount(), 1);
    EXPECT_EQ(Memo().ParagraphCount(), 10002);
    EXPECT_FALSE(Memo().ReadOnly());
    ASSERT_EQ(prompts.Told.size(), 1);
    EXPECT_TRUE(prompts.Told[0].contains(QStringLiteral("binary file"))) << prompts.Told[0].toStdString();
}

TEST_F(VelapadLargeFile, ClosedWhileReadGoesQuietly) {
    ASSERT_TRUE(window->OpenFile(Write(QStringLiteral("gone.txt"), NumberedLines(10000))));
    ASSERT_TRUE(window->CloseDocument(0));
    // The reading may have begun: its end finds no document.
    QTest::qWait(150);
    // The order matters: first the worker threads have to end, and then the events they posted are
    // delivered, so a late result really does arrive after its document has gone.
    QThreadPool::globalInstance()->waitForDone(5000);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->DocumentCount(), 0);
    EXPECT_TRUE(prompts.Told.isEmpty());
}

// ---- decoding on several threads ----

TEST(VelapadDecode, UtfEightInPiecesGivesTheTextOfOneDecodeOrNothingWhenInvalid) {
    // Mixes characters of one to four bytes, an empty line and a last line without a line feed, so
    // that piece borders can fall in awkward places.
    const QByteArray text =
        QStringLiteral("caf\u00e9 \u20ac\n\U0001F600 ok\n\n\u00fcber alles\nlast").toUtf8();
    struct TCase {
        const char* what;
        QByteArray bytes;
        bool valid;
    };
    // The case without a line feed is 600 bytes of two-byte characters, leaving no line end to
    // divide at. Empty input is valid and must give an empty text, not the missing value that
    // stands for invalid bytes. In the stray-byte case the fault sits at the very end, so one bad
    // piece must spoil the whole result.
    const TCase cases[] = {
        {"lines", text.repeated(50), true},
        {"no line feed", QByteArray("\xC3\xA9").repeated(300), true},
        {"nothing", QByteArray(), true},
        {"a stray byte in the last lines", text.repeated(50) + "\n\xFF\n", false},
        {"a surrogate", text + "\n\xED\xA0\x80\n" + text, false},
        {"a character cut at the end", text + "\n\xE2\x82", false},
    };
    for (const TCase& c : cases)
        for (int pieces = 1; pieces <= 5; ++pieces) {
            SCOPED_TRACE(std::string(c.what) + ", pieces " + std::to_string(pieces));
            // The number of pieces may change how the work is divided, never the result: one piece
            // and five must agree.
            const std::optional<QString> got = DecodeValidUtf8(c.bytes, pieces);
            // Stops the test on a mismatch, since reading the value of an empty optional below
            // would be undefined.
            ASSERT_EQ(got.has_value(), c.valid);
            if (c.valid) {
                EXPECT_EQ(*got, QString::fromUtf8(c.bytes));
            }
        }
}

// ---- the timed start ----

struct TRunCase {
    const char* what;
    const char* file; // relative to the temporary folder
    int status;
    // Compared exactly, whereas err is a fragment that has to occur somewhere in standard error.
    const char* out;
    const char* err;
};

TEST(VelapadProgram, ExitAfterFirstPaintTellsThePaintedScreenAndAsksNothing) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    {
        // The block closes the file, and so flushes it, before the program is started.
        QFile f(dir.filePath(QStringLiteral("text.cpp")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("int main() {\n    return 0;\n}\n");
    }
    // A missing file in an existing folder is opened as a new document and painted. A missing
    // folder is an error: status 1, and no paint is reported.
    const TRunCase cases[] = {
        {"a file", "text.cpp", 0, "first paint\n", ""},
        {"a new file", "new.txt", 0, "first paint\n", ""},
        {"a file in a missing folder", "missing/text.txt", 1, "", "does not exist"},
    };
    for (const TRunCase& c : cases) {
        SCOPED_TRACE(c.what);
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The offscreen platform lets the program paint without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // With both folders redirected, the run neither reads nor changes the settings of the user
        // who runs the tests.
        env.insert(QStringLiteral("HOME"), dir.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        run.setProcessEnvironment(env);
        run.setWorkingDirectory(dir.path());
        run.start(QStringLiteral(VELAPAD_PROGRAM),
                  {QStringLiteral("--exit-after-first-paint"), QString::fromLatin1(c.file)});
        // A program that stops to ask something would sit there until this limit, so the time-out
        // also catches an unexpected question.
        ASSERT_TRUE(run.waitForFinished(20000)) << "it never painted or never ended";
        // exitCode has a meaning only after a normal exit, so a crash is ruled out first.
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(run.exitCode(), c.status);
        EXPECT_EQ(run.readAllStandardOutput(), QByteArray(c.out));
        const QByteArray err = run.readAllStandardError();
        EXPECT_TRUE(err.contains(c.err)) << err.toStdString();
    }
}

} // namespace
