// One open file: a TVelaMemo in a tab page, the file it came from and how that file is stored.
#pragma once

#include "FileFormat.h"

#include <QDateTime>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

namespace tk {
class TCustomControl;
}
namespace vela {
class THighlightInfo;
class TVelaGutter;
class TvmCollapseHandler;
} // namespace vela

namespace velapad {

// What the gutter beside the text shows.
enum class TGutterNumbers { None, Lines, Paragraphs };

class TPadDocument : public QWidget {
    Q_OBJECT
public:
    explicit TPadDocument(int untitledNumber, QWidget* parent = nullptr);
    ~TPadDocument() override;

    vela::TVelaMemo& Memo() { return *fMemo; }
    // The gutter left of the text (line or paragraph numbers and bookmarks).
    vela::TVelaGutter& Gutter() { return *fGutter; }
    // The folding bar, drawn in the control's left margin while it is shown.
    vela::TvmCollapseHandler& FoldingBar() { return *fFoldingBar; }
    // The widget holding the gutter and the control (frame, scroll bars and client area).
    QWidget* MemoWidget() const { return fMemoWidget; }
    // Shows the gutter with line or paragraph numbers, or hides it.
    void SetGutterNumbers(TGutterNumbers numbers);
    TGutterNumbers GutterNumbers() const { return fGutterNumbers; }
    // Shows or hides the folding bar.
    void SetFoldingBar(bool on);
    bool FoldingBarShown() const { return fFoldingBarShown; }
    // Makes every brace block of a C or C++ text that spans several lines collapsible, in place of the
    // blocks found before; other file types get none. Without always, a text over a million
    // characters gets none either (as when a file is opened). Answers the number of blocks.
    int FindFoldBlocks(bool always = true);
    // Gives the keyboard focus to the control's client area, where keys reach it.
    void FocusMemo();

    // Empty for a new text that has never been saved.
    const QString& Path() const { return fPath; }
    // The file name, or "Untitled n".
    QString DisplayName() const;
    bool Modified() const;

    TFileFormat Format() const { return fFormat; }
    // The format the next save writes; changing it marks the text modified.
    void SetFormat(const TFileFormat& f);
    // Keeps the undo history beside the file: saved with it, restored when it is read.
    void SetKeepUndo(bool on) { fKeepUndo = on; }
    const QString& FileType() const { return fFileType; }
    void SetFileType(const QString& type);
    // Fits the colours of the highlighter's styles, made for a light background, to a dark one (or
    // gives them back); they follow the highlighter when the file type changes.
    void SetDarkStyles(bool dark);

    // Reads the file into the control. Answers an error message (the text is then unchanged) or an
    // empty string; a notice about how the file was read goes to notice.
    // A file above BackgroundLoadSize() shows its first lines at once, read-only, and is read and
    // decoded on another thread meanwhile: Loading() holds until LoadFinished reports the end (an
    // error there leaves the preview, which the window then closes). The control then appends the
    // decoded text in the background, editable from the start; saving, printing, exporting and
    // searching read the rest first.
    QString Load(const QString& path, QString* notice = nullptr);
    bool Loading() const { return fLoading; }
    static qint64 BackgroundLoadSize();
    static void SetBackgroundLoadSize(qint64 bytes);
    // Reads the file again, keeping the caret and the view where they were as far as the new text
    // allows.
    QString Reload();
    // A new, empty text that saves to path.
    void BindToNewFile(const QString& path);
    // Writes the text to path in its format; on success the document is bound to path and
    // unmodified. Answers an error message or an empty string.
    QString SaveTo(const QString& path);

    // The file changed on disk (size or time) since it was read or written here, or went away.
    bool ChangedOnDisk() const;
    // Takes the file's present state as the known one (the user has chosen to keep the text).
    void AcceptDiskState();

signals:
    void TextChanged();
    void SelectionMoved();
    void Progress();
    // A background load ended: an error or a notice, either may be empty. After an error the control
    // holds the text it held before when the file was read again (wholeText), else only the preview.
    void LoadFinished(const QString& error, const QString& notice, bool wholeText);

private:
    // Declared first, so the panel goes after the controls it holds.
    std::unique_ptr<tk::TCustomControl> fPanel;
    std::unique_ptr<vela::TvmCollapseHandler> fFoldingBar;
    std::unique_ptr<vela::TVelaMemo> fMemo;
    std::unique_ptr<vela::TVelaGutter> fGutter;
    std::vector<int32_t> fFoldStarts;
    int32_t fPlainLeftMargin = 0;
    TGutterNumbers fGutterNumbers = TGutterNumbers::Lines;
    bool fFoldingBarShown = true;
    QWidget* fMemoWidget = nullptr;
    int fUntitledNumber;
    QString fPath;
    TFileFormat fFormat;
    QString fFileType;
    bool fOnDisk = false;
    bool fKeepUndo = false;
    QDateTime fDiskTime;
    qint64 fDiskSize = -1;
    // A background load: its cancel flag (set when the document goes first), and the control's
    // read-only state from before it.
    bool fLoading = false;
    bool fReloading = false;
    bool fReadOnlyBefore = false;
    std::shared_ptr<std::atomic<bool>> fCancelLoad;

    // The light colours of the styles fitted to a dark background, and whose styles they are.
    struct TStyleColours {
        vela::THighlightInfo* Style;
        tk::TColor Background, Foreground;
    };
    std::vector<TStyleColours> fLightStyles;
    vela::TVelaHighlighter* fStyledHighlighter = nullptr;
    bool fDarkStyles = false;
    void FitStyles();

    // Puts a read file into the control; answers an error message or an empty string.
    // inBackground: the control shows the first screen at once and appends the rest while the window
    // runs (LoadFromStreamAsync).
    QString Apply(const QString& path, const TDecodedFile& file, QString* notice, bool inBackground = false);
    QString StartBackgroundLoad(const QString& path);
    void FinishBackgroundLoad(const TDecodedFile& file);
};

} // namespace velapad
