// The velapad main window: documents in tabs, menus, toolbar, find bar and status bar. Every command
// is a public function, and every question goes through IPrompts, so the window runs without a user.
#pragma once

#include "Document.h"
#include "Prompts.h"
#include "Search.h"

#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <memory>
#include <vector>

class QAction;
class QCheckBox;
class QFileSystemWatcher;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QSettings;
class QTabWidget;
class QTimer;
class QToolButton;

namespace tk {
class TCustomAction;
class TFindDialog;
class TReplaceDialog;
} // namespace tk
namespace vela {
class TvmSearchFindNext;
}

namespace velapad {

class TPadSearchFind;
class TPadSearchReplace;

enum class TColourScheme { FollowDesktop, Light, Dark };

class TPadWindow : public QMainWindow {
    Q_OBJECT
public:
    // prompts null: real dialogs. settingsFile empty: the user's velapad settings.
    explicit TPadWindow(IPrompts* prompts = nullptr, const QString& settingsFile = {});
    ~TPadWindow() override;

    // ---- documents ----
    int DocumentCount() const;
    TPadDocument* Document(int index) const;
    TPadDocument* Current() const;
    void SetCurrent(int index);
    // The tab of a file already open (-1 when it is not).
    int IndexOfPath(const QString& path) const;

    // ---- file commands ----
    TPadDocument* NewDocument();
    // Opens a file in a tab (or shows its tab when it is open already); a problem is told and answers
    // false.
    bool OpenFile(const QString& path);
    void Open();
    // Files dropped on the window: the local ones open, others are ignored.
    void OpenUrls(const QList<QUrl>& urls);
    // The program's arguments: paths relative to folder; a missing file opens as a new text saved there.
    // False when one of them could not be opened (that was told).
    bool OpenArguments(const QStringList& paths, const QString& folder);
    bool Save();
    bool SaveAs();
    bool SaveAs(const QString& path);
    // Reads the current file again (asking first when the text is modified).
    bool Reload();
    // Closes a tab, asking about unsaved changes; false when the user cancels or the save fails.
    bool CloseDocument(int index);
    bool CloseAll();
    // Offers to reload every file that changed on disk.
    void CheckDiskChanges();
    QStringList RecentFiles() const;
    void ClearRecentFiles();

    // ---- edit commands ----
    void Undo();
    void Redo();
    void Cut();
    void Copy();
    void Paste();
    void SelectAll();
    void SetColumnBlockMode(bool on);
    // Keeps each file's undo history beside it (".NAME.velapad-undo").
    void SetKeepUndoHistory(bool on);
    bool KeepUndoHistory() const { return fKeepUndo; }
    void ToggleOverwrite();
    // Deletes the selection.
    void Delete();
    // Copies the selection as HTML or RTF with its highlighting, the plain text beside it.
    void CopyAsHtml();
    void CopyAsRtf();
    // Sets the enabled state of the edit commands from the current text and the clipboard.
    void UpdateEditActions();
    // The menu command of the edit action with this caption (as the menus show it), or null.
    QAction* EditAction(const QString& caption) const;

    // ---- export ----
    // Writes the current text with its highlighting as HTML or RTF (UTF-8) to path, never leaving a
    // half-written file; an empty path asks for one. False when cancelled or failed (failures are told).
    bool ExportHtml(const QString& path = {});
    bool ExportRtf(const QString& path = {});
    // Prints the text into a PDF file (asking for its name when path is empty).
    bool ExportPdf(const QString& path = {});
    // The print dialog, then the pages; the preview window.
    bool Print();
    void PrintPreview();

    // ---- search commands ----
    // The library's find and replace dialogs, searching the current text plainly.
    void FindWithDialog();
    void ReplaceWithDialog();
    tk::TFindDialog* FindDialog() const;
    tk::TReplaceDialog* ReplaceDialog() const;
    // The find bar with "Regular expression" ticked (PCRE2), with or without its replace row.
    void ShowRegexBar(bool withReplace);
    // The find bar's search: selects the next (or previous) match from the caret, wrapping round once;
    // false when none.
    bool Find(const QString& pattern, const TSearchOptions& options, bool backward = false);
    // Repeat the last search, of the find dialog or of the find bar, forward or backward (the find
    // dialog opens when there is none yet); false when nothing was found.
    bool FindNext();
    bool FindPrevious();
    // Replaces the selection when it is a match, then finds the next one.
    bool Replace(const QString& pattern, const QString& replacement, const TSearchOptions& options);
    // Answers the number of replacements.
    int ReplaceAll(const QString& pattern, const QString& replacement, const TSearchOptions& options);
    void ShowFindBar(bool withReplace);
    void GoToLine();
    // 1-based; clamped to the text.
    void GoToLine(int line);

    // ---- view commands ----
    void SetWordWrap(bool on);
    bool WordWrap() const { return fWordWrap; }
    void SetShowNonPrinting(bool on);
    void ChooseFont();
    void SetEditorFont(const QString& family, int pointSize);
    void Zoom(int steps);
    void ResetZoom();
    int EffectiveFontSize() const;
    void SetColourScheme(TColourScheme scheme);
    void SetFileType(const QString& type);
    // The gutter beside every text: line numbers, paragraph numbers, or hidden.
    void SetGutterNumbers(TGutterNumbers numbers);
    TGutterNumbers GutterNumbers() const { return fGutterNumbers; }
    // The folding bar beside every text.
    void SetFoldingBar(bool on);
    bool FoldingBar() const { return fFoldingBar; }
    // Finds the brace blocks of the current C or C++ text anew (after edits); answers their number.
    int FindFoldBlocks();
    void FoldAll();
    void UnfoldAll();
    void SetEncoding(const TEncodingChoice& choice);
    void SetLineBreak(vela::TVelaLineBreak b);

    // ---- status ----
    QString PositionText() const;
    QString ModeText() const;
    QString EncodingText() const;
    QString LineBreakText() const;
    QString Title() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void changeEvent(QEvent* e) override;
    // The control's client area claims every key ahead of shortcuts; the window's own shortcuts are
    // handed back to the menus.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    std::unique_ptr<IPrompts> fOwnPrompts;
    IPrompts* fPrompts;
    std::unique_ptr<QSettings> fSettings;
    QTabWidget* fTabs;
    QFileSystemWatcher* fWatcher;
    QTimer* fDiskCheck;
    QTimer* fLayoutPoll;
    int fUntitledCount = 0;

    QString fFontFamily;
    int fFontSize = 10;
    int fZoom = 0;
    bool fWordWrap = false;
    bool fShowNonPrinting = false;
    bool fColumnBlock = false;
    bool fKeepUndo = false;
    TColourScheme fScheme = TColourScheme::FollowDesktop;
    TGutterNumbers fGutterNumbers = TGutterNumbers::Lines;
    bool fFoldingBar = true;

    // The library's edit actions and the menu commands that run them on the current control.
    struct TEditCommand {
        std::unique_ptr<tk::TCustomAction> Action;
        QAction* Menu;
    };
    std::vector<TEditCommand> fEditCommands;

    // The library's search actions, and whether the find bar's search ran after the find dialog's.
    std::unique_ptr<TPadSearchFind> fSearchFind;
    std::unique_ptr<vela::TvmSearchFindNext> fSearchFindNext;
    std::unique_ptr<TPadSearchReplace> fSearchReplace;
    QAction *fFindAct = nullptr, *fReplaceAct = nullptr;
    bool fLastSearchByBar = false;

    // Search state.
    QString fLastPattern;
    TSearchOptions fLastOptions;
    QWidget* fFindBar = nullptr;
    QLineEdit* fFindEdit = nullptr;
    QLineEdit* fReplaceEdit = nullptr;
    QWidget* fReplaceRow = nullptr;
    QCheckBox *fCaseBox = nullptr, *fWordBox = nullptr, *fRegexBox = nullptr;

    // Status bar.
    QLabel* fPosLabel;
    QLabel* fModeLabel;
    QToolButton* fEncodingButton;
    QToolButton* fBreakButton;
    QProgressBar* fProgress;

    // Actions whose state follows the document.
    QAction *fUndoAct = nullptr, *fRedoAct = nullptr, *fWrapAct = nullptr, *fNonPrintAct = nullptr;
    QAction *fColumnAct = nullptr, *fReloadAct = nullptr, *fKeepUndoAct = nullptr;
    QAction *fFoldingBarAct = nullptr, *fCopyHtmlAct = nullptr, *fCopyRtfAct = nullptr;
    std::vector<QAction*> fGutterActs;
    QMenu* fRecentMenu = nullptr;
    QMenu* fTypeMenu = nullptr;

    void BuildMenus();
    // Adds the menu command of a library edit action (its caption and enabled state) to menu.
    QAction* AddEditCommand(QMenu* menu, std::unique_ptr<tk::TCustomAction> action, const QKeySequence& keys);
    // Runs the edit command with this caption on the current control.
    void RunEditCommand(const QString& caption);
    bool Export(bool html, const QString& path);
    // False, after telling so, while the document's file is still being read: what is shown is only its
    // start, which printing or exporting would pass off as the whole.
    bool WholeTextIn(TPadDocument& doc);
    void BuildFindBar();
    void BuildSearchActions();
    bool RepeatSearch(bool backward);
    void BuildStatusBar();
    void LoadSettings();
    void SaveSettings();
    void AddRecent(const QString& path);
    // A recent file that is gone leaves the list.
    void ForgetMissingRecent(const QString& path);
    void FillRecentMenu();
    void FillTypeMenu();
    void Attach(TPadDocument* doc);
    void ApplyView(TPadDocument& doc);
    void ApplyViewToAll();
    void ApplyColours(TPadDocument& doc);
    void ApplyFont(TPadDocument& doc);
    bool SaveDocument(TPadDocument& doc, const QString& path);
    bool SaveDocumentAs(TPadDocument& doc);
    // Asks about unsaved changes of doc; true when it may go.
    bool MayDiscard(TPadDocument& doc);
    void Watch(const QString& path);
    void UpdateStatus();
    void UpdateTitle();
    void UpdateProgress();
    // A document's background load ended: an error is told and closes the tab of a file that showed
    // only its preview; a notice is shown.
    void LoadFinished(TPadDocument* doc, const QString& error, const QString& notice, bool wholeText);
    TSearchOptions FindBarOptions() const;
    // The search prepared for pattern, or null after telling what is wrong with it.
    bool PrepareSearch(TTextSearch& search, const QString& pattern, const TSearchOptions& options);
    // Selects a match, the caret at its end going forward and at its start going backward.
    void SelectMatch(const TMatch& m, bool backward);
};

} // namespace velapad
