// The main window's construction: menus, toolbar, status bar, settings, and the status it shows.
#include "PadWindow.h"

#include "Highlighting.h"
#include "SearchActions.h"

#include "VelaMemo/actions/vmActions.h"
#include "VelaMemo/toolkit/qt/QtConvert.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QProgressBar>
#include <QSettings>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace velapad {

namespace {

constexpr int kMaxRecent = 10;

// The slot may take the checked state that triggered() carries or leave it out, so plain commands
// and on/off commands share this helper. The connection names no receiver: it lasts as long as the
// action, which belongs to its menu.
QAction* AddAction(QMenu* menu, const QString& text, const QKeySequence& keys, auto&& slot) {
    QAction* a = menu->addAction(text);
    if (!keys.isEmpty()) a->setShortcut(keys);
    QObject::connect(a, &QAction::triggered, std::forward<decltype(slot)>(slot));
    return a;
}

} // namespace

// The order of the steps matters. The find bar exists before it goes into the layout, the settings
// are loaded before the menus because the check marks are set from them, and the tab signals are
// connected last because their slots write to the status bar and use the actions.
TPadWindow::TPadWindow(IPrompts* prompts, const QString& settingsFile) {
    // Without prompts from the caller the window makes dialog ones and owns them through
    // fOwnPrompts. Prompts passed in stay the caller's and have to live as long as the window uses
    // them.
    if (!prompts) {
        fOwnPrompts = std::make_unique<TDialogPrompts>(this);
        prompts = fOwnPrompts.get();
    }
    fPrompts = prompts;
    fSettings = settingsFile.isEmpty()
                    ? std::make_unique<QSettings>(QStringLiteral("velapad"), QStringLiteral("velapad"))
                    : std::make_unique<QSettings>(settingsFile, QSettings::IniFormat);
    // Set before LoadSettings, which falls back on this family when no font has been saved.
    fFontFamily = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    fTabs = new QTabWidget(central);
    fTabs->setTabsClosable(true);
    fTabs->setMovable(true);
    fTabs->setDocumentMode(true);
    layout->addWidget(fTabs, 1);
    setCentralWidget(central);
    BuildFindBar();
    layout->addWidget(fFindBar);
    BuildStatusBar();
    LoadSettings();
    BuildMenus();

    connect(fTabs, &QTabWidget::tabCloseRequested, this, [this](int i) { CloseDocument(i); });
    // The signal also comes when the last tab goes, and then there is no current document to
    // focus; the two updates cope with that case themselves.
    connect(fTabs, &QTabWidget::currentChanged, this, [this](int) {
        UpdateStatus();
        UpdateTitle();
        if (TPadDocument* d = Current()) d->FocusMemo();
    });

    fWatcher = new QFileSystemWatcher(this);
    fDiskCheck = new QTimer(this);
    fDiskCheck->setSingleShot(true);
    // Each change notice starts the timer afresh, so a burst of notices from one save ends in a
    // single check, 300 ms after the last of them.
    fDiskCheck->setInterval(300);
    connect(fDiskCheck, &QTimer::timeout, this, &TPadWindow::CheckDiskChanges);
    connect(fWatcher, &QFileSystemWatcher::fileChanged, fDiskCheck, qOverload<>(&QTimer::start));
    // Only created here: UpdateProgress starts it while there is work to follow and stops it when
    // the work is done.
    fLayoutPoll = new QTimer(this);
    fLayoutPoll->setInterval(100);
    connect(fLayoutPoll, &QTimer::timeout, this, &TPadWindow::UpdateProgress);

    setAcceptDrops(true);
    resize(900, 640);
    // A geometry saved by an earlier run replaces the default size just set; on a first run the
    // value is empty and the default stands.
    const QByteArray geometry = fSettings->value(QStringLiteral("window/geometry")).toByteArray();
    if (!geometry.isEmpty()) restoreGeometry(geometry);
    UpdateTitle();
}

TPadWindow::~TPadWindow() {
    // The documents go before the window's other parts, which their signals reach.
    while (fTabs->count() > 0) {
        // removeTab only takes the page out of the tab widget without deleting it, hence the
        // separate delete. The slots that the removal triggers still find the labels and actions
        // alive, as this runs before any member is destroyed.
        QWidget* w = fTabs->widget(0);
        fTabs->removeTab(0);
        delete w;
    }
}

// Builds the menus first and then the toolbar, which reuses actions found in them. The check marks
// are set from fields that LoadSettings has filled, so it has to run before this.
void TPadWindow::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    AddAction(file, QStringLiteral("&New"), QKeySequence::New, [this] { NewDocument(); });
    AddAction(file, QStringLiteral("&Open..."), QKeySequence::Open, [this] { Open(); });
    fRecentMenu = file->addMenu(QStringLiteral("Open &Recent"));
    connect(fRecentMenu, &QMenu::aboutToShow, this, &TPadWindow::FillRecentMenu);
    // Filled once now and again at each opening, so the list follows files opened in the meantime.
    FillRecentMenu();
    fReloadAct =
        AddAction(file, QStringLiteral("Re&load"), QKeySequence(Qt::CTRL | Qt::Key_R), [this] { Reload(); });
    file->addSeparator();
    AddAction(file, QStringLiteral("&Save"), QKeySequence::Save, [this] { Save(); });
    AddAction(file, QStringLiteral("Save &As..."), QKeySequence::SaveAs, [this] { SaveAs(); });
    QMenu* exportMenu = file->addMenu(QStringLiteral("&Export"));
    AddAction(exportMenu, QStringLiteral("As &HTML..."), QKeySequence(), [this] { ExportHtml(); });
    AddAction(exportMenu, QStringLiteral("As &RTF..."), QKeySequence(), [this] { ExportRtf(); });
    AddAction(exportMenu, QStringLiteral("As &PDF..."), QKeySequence(), [this] { ExportPdf(); });
    file->addSeparator();
    AddAction(file, QStringLiteral("Print Pre&view..."), QKeySequence(), [this] { PrintPreview(); });
    AddAction(file, QStringLiteral("&Print..."), QKeySequence::Print, [this] { Print(); });
    file->addSeparator();
    AddAction(file, QStringLiteral("&Close"), QKeySequence::Close,
              [this] { CloseDocument(fTabs->currentIndex()); });
    AddAction(file, QStringLiteral("&Quit"), QKeySequence::Quit, [this] { close(); });

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    // The library's edit actions give the commands their captions and enabled states.
    fUndoAct = AddEditCommand(edit, std::make_unique<vela::TvmEditUndo>(nullptr), QKeySequence::Undo);
    fRedoAct = AddEditCommand(edit, std::make_unique<vela::TvmEditRedo>(nullptr),
                              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z));
    edit->addSeparator();
    AddEditCommand(edit, std::make_unique<vela::TvmEditCut>(nullptr), QKeySequence::Cut);
    AddEditCommand(edit, std::make_unique<vela::TvmEditCopy>(nullptr), QKeySequence::Copy);
    fCopyHtmlAct = AddAction(edit, QStringLiteral("Copy as &HTML"), QKeySequence(), [this] { CopyAsHtml(); });
    fCopyRtfAct = AddAction(edit, QStringLiteral("Copy as &RTF"), QKeySequence(), [this] { CopyAsRtf(); });
    AddEditCommand(edit, std::make_unique<vela::TvmEditPaste>(nullptr), QKeySequence::Paste);
    // Delete stays with the control (Del also deletes the character after the caret); the menu only
    // runs the command.
    AddEditCommand(edit, std::make_unique<vela::TvmEditDelete>(nullptr), QKeySequence());
    edit->addSeparator();
    AddEditCommand(edit, std::make_unique<vela::TvmEditSelectAll>(nullptr), QKeySequence::SelectAll);
    fColumnAct =
        AddAction(edit, QStringLiteral("Colu&mn Block Mode"), QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_B),
                  [this](bool on) { SetColumnBlockMode(on); });
    fColumnAct->setCheckable(true);
    AddAction(edit, QStringLiteral("Insert/&Overwrite"), QKeySequence(Qt::Key_Insert),
              [this] { ToggleOverwrite(); });
    edit->addSeparator();
    fKeepUndoAct = AddAction(edit, QStringLiteral("&Keep Undo History Beside Files"), QKeySequence(),
                             [this](bool on) { SetKeepUndoHistory(on); });
    fKeepUndoAct->setCheckable(true);
    // setChecked emits toggled but not triggered, so showing the loaded setting here does not call
    // SetKeepUndoHistory. The other checkable entries rely on the same thing.
    fKeepUndoAct->setChecked(fKeepUndo);
    connect(edit, &QMenu::aboutToShow, this, &TPadWindow::UpdateStatus);
    // Paste follows what the clipboard holds.
    connect(QGuiApplication::clipboard(), &QClipboard::dataChanged, this, &TPadWindow::UpdateEditActions);

    QMenu* search = menuBar()->addMenu(QStringLiteral("&Search"));
    // The library's search actions give the plain search its captions, dialogs and enabled states.
    BuildSearchActions();
    // The caption is read from the library's action, so BuildSearchActions has to come before this
    // and the two entries below that do the same.
    fFindAct = AddAction(search, tk::qt::ToQString(fSearchFind->Caption()), QKeySequence::Find,
                         [this] { FindWithDialog(); });
    AddAction(search, tk::qt::ToQString(fSearchFindNext->Caption()), QKeySequence(Qt::Key_F3),
              [this] { FindNext(); });
    AddAction(search, QStringLiteral("Find &Previous"), QKeySequence(Qt::SHIFT | Qt::Key_F3),
              [this] { FindPrevious(); });
    fReplaceAct = AddAction(search, tk::qt::ToQString(fSearchReplace->Caption()),
                            QKeySequence(Qt::CTRL | Qt::Key_H), [this] { ReplaceWithDialog(); });
    search->addSeparator();
    AddAction(search, QStringLiteral("Find with Regular E&xpression..."),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), [this] { ShowRegexBar(false); });
    AddAction(search, QStringLiteral("Replace with Regular Expre&ssion..."),
              QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_H), [this] { ShowRegexBar(true); });
    search->addSeparator();
    AddAction(search, QStringLiteral("&Go to Line..."), QKeySequence(Qt::CTRL | Qt::Key_G),
              [this] { GoToLine(); });

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    fWrapAct = AddAction(view, QStringLiteral("&Word Wrap"), QKeySequence(Qt::ALT | Qt::Key_Z),
                         [this](bool on) { SetWordWrap(on); });
    fWrapAct->setCheckable(true);
    fWrapAct->setChecked(fWordWrap);
    fNonPrintAct = AddAction(view, QStringLiteral("&Non-printing Characters"),
                             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_8),
                             [this](bool on) { SetShowNonPrinting(on); });
    fNonPrintAct->setCheckable(true);
    fNonPrintAct->setChecked(fShowNonPrinting);
    view->addSeparator();
    QMenu* gutter = view->addMenu(QStringLiteral("&Gutter"));
    // The group makes its entries exclusive: checking one clears the others, so exactly one kind
    // of numbers is marked.
    auto* gutterGroup = new QActionGroup(this);
    const std::pair<QString, TGutterNumbers> numbers[] = {
        {QStringLiteral("&Line Numbers"), TGutterNumbers::Lines},
        {QStringLiteral("&Paragraph Numbers"), TGutterNumbers::Paragraphs},
        {QStringLiteral("&Hidden"), TGutterNumbers::None}};
    for (const auto& [name, kind] : numbers) {
        QAction* a = AddAction(gutter, name, QKeySequence(), [this, k = kind] { SetGutterNumbers(k); });
        a->setCheckable(true);
        a->setChecked(kind == fGutterNumbers);
        // The entry carries its kind as a number, so code going through fGutterActs can tell the
        // entries apart without comparing their texts.
        a->setData(int(kind));
        gutterGroup->addAction(a);
        fGutterActs.push_back(a);
    }
    fFoldingBarAct = AddAction(view, QStringLiteral("Folding &Bar"), QKeySequence(),
                               [this](bool on) { SetFoldingBar(on); });
    fFoldingBarAct->setCheckable(true);
    fFoldingBarAct->setChecked(fFoldingBar);
    AddAction(view, QStringLiteral("Fold A&ll"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketLeft),
              [this] { FoldAll(); });
    AddAction(view, QStringLiteral("&Unfold All"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketRight),
              [this] { UnfoldAll(); });
    AddAction(view, QStringLiteral("Find Fold Bloc&ks"), QKeySequence(), [this] { FindFoldBlocks(); });
    view->addSeparator();
    AddAction(view, QStringLiteral("&Font..."), QKeySequence(), [this] { ChooseFont(); });
    AddAction(view, QStringLiteral("Zoom &In"), QKeySequence::ZoomIn, [this] { Zoom(1); });
    AddAction(view, QStringLiteral("Zoom &Out"), QKeySequence::ZoomOut, [this] { Zoom(-1); });
    AddAction(view, QStringLiteral("&Reset Zoom"), QKeySequence(Qt::CTRL | Qt::Key_0),
              [this] { ResetZoom(); });
    view->addSeparator();
    QMenu* colours = view->addMenu(QStringLiteral("&Colours"));
    auto* group = new QActionGroup(this);
    const std::pair<QString, TColourScheme> schemes[] = {
        {QStringLiteral("Follow &Desktop"), TColourScheme::FollowDesktop},
        {QStringLiteral("&Light"), TColourScheme::Light},
        {QStringLiteral("&Dark"), TColourScheme::Dark}};
    for (const auto& [name, scheme] : schemes) {
        QAction* a = AddAction(colours, name, QKeySequence(), [this, s = scheme] { SetColourScheme(s); });
        a->setCheckable(true);
        a->setChecked(scheme == fScheme);
        group->addAction(a);
    }
    view->addSeparator();
    auto step = [this](int by) {
        // Adding n before the remainder keeps the index from going negative: from tab 0 of 3 a
        // step of -1 gives (0 - 1 + 3) % 3 = 2, the last tab. With fewer than two tabs nothing
        // happens.
        if (const int n = DocumentCount(); n > 1) SetCurrent((fTabs->currentIndex() + by + n) % n);
    };
    // step is captured by value, since the local lambda is gone by the time the action fires.
    AddAction(view, QStringLiteral("Ne&xt Tab"), QKeySequence::NextChild, [step] { step(1); });
    QAction* previous =
        AddAction(view, QStringLiteral("Pre&vious Tab"), QKeySequence::PreviousChild, [step] { step(-1); });
    // Shown as the keys pressed ("Ctrl+Shift+Tab"), not as the key X reports for Shift+Tab (Backtab).
    previous->setShortcuts(QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab)} +
                           QKeySequence::keyBindings(QKeySequence::PreviousChild));
    fTypeMenu = view->addMenu(QStringLiteral("&Highlighting"));
    connect(fTypeMenu, &QMenu::aboutToShow, this, &TPadWindow::FillTypeMenu);
    FillTypeMenu();

    QToolBar* bar = addToolBar(QStringLiteral("Main"));
    bar->setObjectName(QStringLiteral("MainToolBar"));
    bar->setMovable(false);
    // Each text has to equal a menu entry's text exactly, with its ampersand. Some of those texts
    // are captions from the library, so a caption changed there leaves its button off the bar
    // without any error. The buttons stand in the order of this table.
    const std::pair<const char*, QString> icons[] = {
        {"document-new", QStringLiteral("&New")},   {"document-open", QStringLiteral("&Open...")},
        {"document-save", QStringLiteral("&Save")}, {"edit-undo", QStringLiteral("&Undo")},
        {"edit-redo", QStringLiteral("&Redo")},     {"edit-cut", QStringLiteral("Cu&t")},
        {"edit-copy", QStringLiteral("&Copy")},     {"edit-paste", QStringLiteral("&Paste")},
        {"edit-find", QStringLiteral("&Find")},
    };
    for (const auto& [icon, text] : icons)
        for (QMenu* m : {file, edit, search})
            for (QAction* a : m->actions())
                if (a->text() == text) {
                    a->setIcon(QIcon::fromTheme(QLatin1String(icon)));
                    // The bar shares the menu's action instead of making its own, so enabled
                    // state, shortcut and command stay the same in both places.
                    bar->addAction(a);
                }
}

void TPadWindow::BuildStatusBar() {
    fPosLabel = new QLabel(this);
    fModeLabel = new QLabel(this);
    fEncodingButton = new QToolButton(this);
    fBreakButton = new QToolButton(this);
    fProgress = new QProgressBar(this);
    fProgress->setMaximumWidth(160);
    // The bar counts in thousandths; UpdateProgress scales characters, bytes and paragraphs to
    // this range.
    fProgress->setRange(0, 1000);
    fProgress->setTextVisible(false);
    fProgress->hide();
    for (QToolButton* b : {fEncodingButton, fBreakButton}) {
        b->setPopupMode(QToolButton::InstantPopup);
        b->setAutoRaise(true);
    }
    auto* encMenu = new QMenu(fEncodingButton);
    // The choice is captured by value, Bom flag included, so that the two entries for UTF-8 set
    // different formats although they name the same encoding object.
    for (const TEncodingChoice& c : EncodingChoices())
        encMenu->addAction(c.Name, this, [this, c] { SetEncoding(c); });
    fEncodingButton->setMenu(encMenu);
    fEncodingButton->setToolTip(QStringLiteral("Encoding the file is saved in"));
    auto* breakMenu = new QMenu(fBreakButton);
    // LFCR has a name in LineBreakName but is not offered here, and FindBreaks does not report it
    // either: it takes a line feed followed by a carriage return as LF and then CR, which is a
    // mix.
    for (vela::TVelaLineBreak b : {vela::vbLF, vela::vbCRLF, vela::vbCR})
        breakMenu->addAction(LineBreakName(b), this, [this, b] { SetLineBreak(b); });
    fBreakButton->setMenu(breakMenu);
    fBreakButton->setToolTip(QStringLiteral("Line breaks the file is saved with"));
    // Permanent widgets sit at the right end and are not covered by temporary status messages.
    statusBar()->addPermanentWidget(fProgress);
    statusBar()->addPermanentWidget(fPosLabel);
    statusBar()->addPermanentWidget(fModeLabel);
    statusBar()->addPermanentWidget(fEncodingButton);
    statusBar()->addPermanentWidget(fBreakButton);
}

// Reads every setting with a default, so an empty settings file works. BuildMenus takes its check
// marks from these fields.
void TPadWindow::LoadSettings() {
    QSettings& s = *fSettings;
    fFontFamily = s.value(QStringLiteral("view/fontFamily"), fFontFamily).toString();
    // The clamp guards against values edited by hand: 200 becomes 96, and a text that is not a
    // number reads as 0 and becomes 4.
    fFontSize = std::clamp(s.value(QStringLiteral("view/fontSize"), 10).toInt(), 4, 96);
    fZoom = std::clamp(s.value(QStringLiteral("view/zoom"), 0).toInt(), -20, 40);
    fWordWrap = s.value(QStringLiteral("view/wordWrap"), false).toBool();
    fShowNonPrinting = s.value(QStringLiteral("view/nonPrinting"), false).toBool();
    fKeepUndo = s.value(QStringLiteral("edit/keepUndo"), false).toBool();
    // SaveSettings writes the enum's own value, so the numbers tested here must agree with the
    // declaration of TGutterNumbers, or a choice comes back as another one after a restart.
    // Numbers other than 0 and 2 give line numbers.
    const int numbers = s.value(QStringLiteral("view/gutter"), 1).toInt();
    fGutterNumbers = numbers == 0   ? TGutterNumbers::None
                     : numbers == 2 ? TGutterNumbers::Paragraphs
                                    : TGutterNumbers::Lines;
    fFoldingBar = s.value(QStringLiteral("view/foldingBar"), true).toBool();
    // Tied to the values of TColourScheme in the same way; numbers other than 1 and 2 follow the
    // desktop.
    const int scheme = s.value(QStringLiteral("view/colours"), 0).toInt();
    fScheme = scheme == 1   ? TColourScheme::Light
              : scheme == 2 ? TColourScheme::Dark
                            : TColourScheme::FollowDesktop;
}

// The keys have to match those in LoadSettings. The list of recent files is not written here,
// because AddRecent and ClearRecentFiles store it as soon as it changes.
void TPadWindow::SaveSettings() {
    QSettings& s = *fSettings;
    s.setValue(QStringLiteral("view/fontFamily"), fFontFamily);
    s.setValue(QStringLiteral("view/fontSize"), fFontSize);
    s.setValue(QStringLiteral("view/zoom"), fZoom);
    s.setValue(QStringLiteral("view/wordWrap"), fWordWrap);
    s.setValue(QStringLiteral("view/nonPrinting"), fShowNonPrinting);
    s.setValue(QStringLiteral("edit/keepUndo"), fKeepUndo);
    s.setValue(QStringLiteral("view/gutter"), int(fGutterNumbers));
    s.setValue(QStringLiteral("view/foldingBar"), fFoldingBar);
    s.setValue(QStringLiteral("view/colours"), int(fScheme));
    s.setValue(QStringLiteral("window/geometry"), saveGeometry());
    s.sync();
}

// The list is read from the settings at each call and kept nowhere else, so there is no second
// copy to bring up to date.
QStringList TPadWindow::RecentFiles() const {
    return fSettings->value(QStringLiteral("recentFiles")).toStringList();
}

void TPadWindow::ClearRecentFiles() {
    fSettings->remove(QStringLiteral("recentFiles"));
    fSettings->sync();
}

void TPadWindow::AddRecent(const QString& path) {
    QStringList list = RecentFiles();
    // Removing the path before putting it in front keeps the list free of duplicates with the
    // newest first. Reopening the fourth of ten files moves it to the top and the count stays ten;
    // a new file makes eleven and the last one drops off. Paths are compared as text, so two
    // spellings of one file count as two.
    list.removeAll(path);
    list.prepend(path);
    while (list.size() > kMaxRecent) list.removeLast();
    fSettings->setValue(QStringLiteral("recentFiles"), list);
    fSettings->sync();
}

void TPadWindow::FillRecentMenu() {
    fRecentMenu->clear();
    const QStringList list = RecentFiles();
    // The lambda holds its own copy of the path, because this list is gone when an entry is
    // chosen.
    for (const QString& path : list) fRecentMenu->addAction(path, this, [this, path] { OpenFile(path); });
    if (!list.isEmpty()) fRecentMenu->addSeparator();
    QAction* clear =
        fRecentMenu->addAction(QStringLiteral("&Clear List"), this, [this] { ClearRecentFiles(); });
    // With an empty list the entry stays visible but cannot be chosen.
    clear->setEnabled(!list.isEmpty());
}

void TPadWindow::FillTypeMenu() {
    fTypeMenu->clear();
    // Without a document this is an empty string, so no type gets a check mark. The menu is
    // rebuilt at each opening because the mark depends on the tab in front.
    const QString current = Current() ? Current()->FileType() : QString();
    for (const QString& type : FileTypes()) {
        QAction* a = fTypeMenu->addAction(type, this, [this, type] { SetFileType(type); });
        a->setCheckable(true);
        a->setChecked(type == current);
    }
}

// The documents are closed first, as CloseAll may report that the window has to stay. In that case
// the event is ignored and no settings are written.
void TPadWindow::closeEvent(QCloseEvent* e) {
    if (!CloseAll()) {
        e->ignore();
        return;
    }
    SaveSettings();
    e->accept();
}

void TPadWindow::dragEnterEvent(QDragEnterEvent* e) {
    // Qt sends a drop only after the drag was accepted, so dropEvent can count on a list of URLs
    // and does not test for one.
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void TPadWindow::dropEvent(QDropEvent* e) {
    OpenUrls(e->mimeData()->urls());
    e->acceptProposedAction();
}

bool TPadWindow::eventFilter(QObject* watched, QEvent* e) {
    // Qt sends this event before a key press to let the focused widget claim a key that is also a
    // shortcut. Stopping it here keeps the control from claiming keys that belong to a menu entry.
    if (e->type() == QEvent::ShortcutOverride) {
        const QKeySequence keys(static_cast<QKeyEvent*>(e)->keyCombination());
        // The search reaches the actions of all menus and submenus, as these are descendants of
        // the window. Disabled actions are passed over, so with Undo disabled Ctrl+Z goes on to
        // the control. Del does too, because the Delete entry has no shortcut.
        for (const QAction* a : findChildren<QAction*>())
            if (a->isEnabled() && a->shortcuts().contains(keys)) {
                // Not accepted: the shortcut fires instead of a key press in the control.
                e->ignore();
                return true;
            }
    }
    return QMainWindow::eventFilter(watched, e);
}

void TPadWindow::changeEvent(QEvent* e) {
    // A fixed light or dark scheme ignores the desktop's palette; otherwise all tabs are
    // recoloured, not just the one in front.
    if (e->type() == QEvent::PaletteChange && fScheme == TColourScheme::FollowDesktop)
        for (int i = 0; i < DocumentCount(); ++i) ApplyColours(*Document(i));
    // Coming back to the window uses the same delayed timer as the file watcher, so an activation
    // and a change notice close together cause one check.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) fDiskCheck->start();
    QMainWindow::changeEvent(e);
}

// ---- status ----

QString TPadWindow::PositionText() const {
    TPadDocument* d = Current();
    if (!d) return {};
    vela::TVelaMemo& m = d->Memo();
    const int32_t par = m.SelPar();
    // The column is the distance from the paragraph's first character, so a tab counts as one.
    // With SelPar 2, a paragraph offset of 40 and a selection start of 45 the text is "Ln 3, Col
    // 6". Lines here are paragraphs: word wrap does not change the number.
    const int32_t col = m.SelStart() - m.getParsOffset(par);
    return QStringLiteral("Ln %1, Col %2").arg(par + 1).arg(col + 1);
}

QString TPadWindow::ModeText() const {
    TPadDocument* d = Current();
    if (!d) return {};
    return d->Memo().Overwrite() ? QStringLiteral("OVR") : QStringLiteral("INS");
}

QString TPadWindow::EncodingText() const {
    TPadDocument* d = Current();
    return d ? EncodingName(d->Format()) : QString();
}

QString TPadWindow::LineBreakText() const {
    TPadDocument* d = Current();
    return d ? LineBreakName(d->Format().LineBreak) : QString();
}

QString TPadWindow::Title() const {
    TPadDocument* d = Current();
    if (!d) return QStringLiteral("velapad");
    const QFileInfo file(d->Path());
    // A missing file is not writable either, so without the exists() test a document whose file
    // was deleted would be shown as read-only.
    const bool readOnly = !d->Path().isEmpty() && file.exists() && !file.isWritable();
    return d->DisplayName() + (d->Modified() ? QStringLiteral("*") : QString()) +
           (readOnly ? QStringLiteral(" [read-only]") : QString()) + QStringLiteral(" — velapad");
}

// Works without a document too: the texts come back empty and the two buttons are hidden.
void TPadWindow::UpdateStatus() {
    TPadDocument* d = Current();
    fPosLabel->setText(PositionText());
    fModeLabel->setText(ModeText());
    fEncodingButton->setText(EncodingText());
    fBreakButton->setText(LineBreakText());
    fEncodingButton->setVisible(d != nullptr);
    fBreakButton->setVisible(d != nullptr);
    UpdateEditActions();
    // The action exists only once BuildMenus has run, hence the test. A document without a path
    // has nothing on disk to reload.
    if (fReloadAct) fReloadAct->setEnabled(d && !d->Path().isEmpty());
}

void TPadWindow::UpdateTitle() {
    setWindowTitle(Title());
    // Every tab is renewed, since a document behind the current one can change its name or
    // modified mark as well.
    for (int i = 0; i < DocumentCount(); ++i) {
        TPadDocument* d = Document(i);
        fTabs->setTabText(i, d->DisplayName() + (d->Modified() ? QStringLiteral("*") : QString()));
        fTabs->setTabToolTip(i, d->Path());
    }
}

// Follows the current document through three stages: the file being read, the control taking in
// the text, and the layout. It is both called directly and run by fLayoutPoll, which it keeps
// going while a stage lasts and stops at the end.
void TPadWindow::UpdateProgress() {
    TPadDocument* d = Current();
    if (!d) {
        fProgress->hide();
        fLayoutPoll->stop();
        return;
    }
    if (d->Loading()) {
        // Read on another thread, without a measure of how far: the bar only says it goes on.
        fProgress->setRange(0, 0);
        fProgress->show();
        if (!fLayoutPoll->isActive()) fLayoutPoll->start();
        return;
    }
    // Undoes the 0 to 0 range of the busy state above; without this the values set below would not
    // show as progress.
    fProgress->setRange(0, 1000);
    vela::TVelaMemo& m = d->Memo();
    if (m.LoadingInBackground()) {
        // The control appends the text in the background: the bar follows the characters in.
        const int64_t total = std::max<int64_t>(m.BackgroundLoadTotal(), 1);
        // The total is at least 1, so an empty text does not divide by zero. With 300,000 of
        // 1,200,000 characters in, the bar stands at 250 of 1000.
        fProgress->setValue(int(m.BackgroundLoadRead() * 1000 / total));
        fProgress->show();
        if (!fLayoutPoll->isActive()) fLayoutPoll->start();
        return;
    }
    const int32_t done = m.FormatCompleted();
    // While loading the load position counts against the stream; while saving and laying out,
    // paragraphs count.
    const bool streaming = m.LoadingContent() || m.SavingContent();
    const int64_t total = m.LoadingContent() ? m.LoadStreamSize() : m.ParagraphCount();
    // Either nothing is there to measure or the work is complete, so the bar goes and the polling
    // ends with it.
    if (total <= 0 || done >= total) {
        fProgress->hide();
        fLayoutPoll->stop();
        return;
    }
    // The product needs 64 bits: 3,000,000 of 4,000,000 paragraphs makes 3,000,000,000 before the
    // division, more than an int32_t holds, and 750 after it.
    fProgress->setValue(int(int64_t(done) * 1000 / total));
    fProgress->show();
    // Loading and saving hold the event loop: the bar paints at once. Layout goes on in the
    // background, and a timer follows it.
    if (streaming)
        fProgress->repaint();
    else if (!fLayoutPoll->isActive())
        fLayoutPoll->start();
}

} // namespace velapad
