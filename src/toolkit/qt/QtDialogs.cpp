/*
 * Runs the toolkit's standard dialogs through Qt. The modal ones copy the toolkit dialog's state
 * into a Qt dialog, execute it, and write the choices back only when the user accepts, so a
 * cancelled dialog keeps its former values. Printing goes through a temporary QPrinter that is
 * filled from the application's printer and copied back to it. Find and replace windows are
 * modeless: the service keeps them in a map by toolkit dialog, and their buttons store the fields
 * before they call into that dialog. Closing can start from the window or from the service, so
 * both paths must tolerate the other having run.
 */
#include "VelaMemo/toolkit/qt/QtDialogs.h"

#include "VelaMemo/toolkit/controls/Printers.h"
#include "VelaMemo/toolkit/qt/QtConvert.h"
#include "VelaMemo/toolkit/qt/QtGraphics.h"
#include "VelaMemo/toolkit/qt/QtServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFontDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tk::qt {

// ---- files --------------------------------------------------------------------------------------

QString QtFileFilter(const UnicodeString& filter) {
    // Turns each description and pattern pair into one Qt filter entry, joined by ";;". Qt
    // separates patterns by spaces, hence the replaced semicolons.
    QStringList out;
    for (const auto& [desc, pats] : SplitFileFilter(filter)) {
        QString patterns = ToQString(pats);
        patterns.replace(';', ' ');
        const QString description = ToQString(desc);
        // A description that already has a parenthesis goes out unchanged, and Qt then reads the
        // patterns from it: "Text (*.txt)" does not become "Text (*.txt) (*.txt)".
        out << (description.contains('(') ? description
                                          : description + QStringLiteral(" (") + patterns + ')');
    }
    return out.join(QStringLiteral(";;"));
}

namespace {

// Null when no window of the application is active; the dialogs then open without a parent.
QWidget* ActiveWindow() {
    return QApplication::activeWindow();
}

// Shared by open and save. Empty properties are skipped so that Qt's own defaults stay in force.
void SetUpFileDialog(QFileDialog& fd, TOpenDialog& d) {
    if (!d.Title().empty()) fd.setWindowTitle(ToQString(d.Title()));
    const QString filters = QtFileFilter(d.Filter());
    if (!filters.isEmpty()) {
        fd.setNameFilter(filters);
        // Splitting the joined string gives entries in the order of the toolkit's filter, whose
        // index counts from 1: FilterIndex 2 selects list[1]. An index outside the list leaves
        // Qt's selection alone.
        const QStringList list = filters.split(QStringLiteral(";;"));
        if (d.FilterIndex() >= 1 && d.FilterIndex() <= list.size())
            fd.selectNameFilter(list[d.FilterIndex() - 1]);
    }
    // The directory goes first because selecting a file by its full path moves the dialog to that
    // file's folder, which should win.
    if (!d.InitialDir().empty()) fd.setDirectory(ToQString(d.InitialDir()));
    if (!d.FileName().empty()) fd.selectFile(ToQString(d.FileName()));
    if (!d.DefaultExt().empty()) fd.setDefaultSuffix(ToQString(d.DefaultExt()));
}

// Call only after acceptance, as it replaces the dialog's file list, file name and filter index.
void TakeFiles(QFileDialog& fd, TOpenDialog& d) {
    d.Files().clear();
    for (const QString& f : fd.selectedFiles()) d.Files().push_back(FromQString(f));
    if (!d.Files().empty()) d.SetFileName(d.Files().front());
    const QStringList list = fd.nameFilters();
    // Back to counting from 1: the third filter is found at 2 and stored as 3. A filter that is
    // not found gives -1, raised to 0 and stored as 1.
    d.SetFilterIndex(int(std::max<qsizetype>(0, list.indexOf(fd.selectedNameFilter()))) + 1);
}

} // namespace

bool TQtDialogService::ExecuteOpen(TOpenDialog& d) {
    QFileDialog fd(ActiveWindow());
    SetUpFileDialog(fd, d);
    fd.setAcceptMode(QFileDialog::AcceptOpen);
    // Multiple selection has no Qt mode that admits missing files, so ofAllowMultiSelect implies
    // existing files whether or not ofFileMustExist is set.
    const bool many = d.Options().Contains(ofAllowMultiSelect);
    fd.setFileMode(
        many ? QFileDialog::ExistingFiles
             : (d.Options().Contains(ofFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile));
    if (fd.exec() != QDialog::Accepted) return false;
    TakeFiles(fd, d);
    return true;
}

bool TQtDialogService::ExecuteSave(TSaveDialog& d) {
    QFileDialog fd(ActiveWindow());
    SetUpFileDialog(fd, d);
    fd.setAcceptMode(QFileDialog::AcceptSave);
    fd.setFileMode(QFileDialog::AnyFile);
    // Qt asks before overwriting unless told not to, so the toolkit option is passed inverted.
    fd.setOption(QFileDialog::DontConfirmOverwrite, !d.Options().Contains(ofOverwritePrompt));
    if (fd.exec() != QDialog::Accepted) return false;
    TakeFiles(fd, d);
    return true;
}

// ---- font, colour -------------------------------------------------------------------------------

bool TQtDialogService::ExecuteFont(TFontDialog& d) {
    QFont initial = QtFont(d.Font().LogFont()).Font;
    // The font's own point size replaces the one QtFont derived from its height. Qt rejects sizes
    // of zero or less, hence the minimum of 1.
    initial.setPointSize(std::max(1, d.Font().Size()));
    bool ok = false;
    // On cancel getFont returns the initial font, so ok is what tells the two outcomes apart.
    const QFont chosen = QFontDialog::getFont(&ok, initial, ActiveWindow());
    if (!ok) return false;
    TFont& f = d.Font();
    f.SetName(FromQString(chosen.family()));
    // Fractional sizes are rounded, 10.5 to 11. pointSizeF() is -1 for a font sized in pixels,
    // which ends up as 1.
    f.SetSize(std::max(1, qRound(chosen.pointSizeF())));
    // Starts empty, so a style the user switched off is removed from the font as well.
    TFontStyles style;
    if (chosen.bold()) style.Include(fsBold);
    if (chosen.italic()) style.Include(fsItalic);
    if (chosen.underline()) style.Include(fsUnderline);
    if (chosen.strikeOut()) style.Include(fsStrikeOut);
    f.SetStyle(style);
    return true;
}

bool TQtDialogService::ExecuteColor(TColorDialog& d) {
    const QColor chosen = QColorDialog::getColor(ToQColor(ColorToRGB(d.Color())), ActiveWindow());
    // An invalid colour is how getColor reports a cancelled dialog.
    if (!chosen.isValid()) return false;
    d.SetColor(TColor(FromQColor(chosen)));
    return true;
}

// ---- printing -----------------------------------------------------------------------------------

namespace {

// A QPrinter set up as the application's printer is now.
void CurrentPrinter(QPrinter& p) {
    // Orientation, copies and file name are carried over; the other settings keep the defaults of
    // TPrintSettings.
    TPrintSettings s;
    s.Orientation = Printer().Orientation();
    s.Copies = Printer().Copies();
    s.FileName = Printer().FileName();
    SetUpPrinter(p, Printer().PrinterIndex(), s);
}

// The printer, orientation and output file chosen in a Qt dialog, given to the application's printer.
void TakePrinter(const QPrinter& p) {
    // The application's printer is chosen by its place in this list, so the Qt choice has to be
    // matched by name. If no entry matches, the former index stays.
    const auto names = Printer().Printers();
    if (p.outputFormat() == QPrinter::PdfFormat) {
        Printer().SetFileName(FromQString(p.outputFileName()));
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == u"PDF") Printer().SetPrinterIndex(int(i));
    } else {
        Printer().SetFileName(u"");
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == FromQString(p.printerName())) Printer().SetPrinterIndex(int(i));
    }
    // Copies are not taken here; ExecutePrint stores them in its own dialog object.
    Printer().SetOrientation(p.pageLayout().orientation() == QPageLayout::Landscape ? poLandscape
                                                                                    : poPortrait);
}

} // namespace

bool TQtDialogService::ExecutePrint(TPrintDialog& d) {
    QPrinter printer(QPrinter::HighResolution);
    CurrentPrinter(printer);
    // Overrides the copy count that CurrentPrinter took from the application's printer: here the
    // dialog's own value counts.
    printer.setCopyCount(std::max(1, d.Copies()));
    printer.setCollateCopies(d.Collate());
    QPrintDialog dialog(&printer, ActiveWindow());
    // setOptions replaces Qt's default set, so each wanted feature has to be added here. Printing
    // to a file is the inverted one, offered unless poDisablePrintToFile is set.
    QAbstractPrintDialog::PrintDialogOptions options = QAbstractPrintDialog::PrintShowPageSize;
    if (d.Options().Contains(poPageNums)) options |= QAbstractPrintDialog::PrintPageRange;
    if (d.Options().Contains(poSelection)) options |= QAbstractPrintDialog::PrintSelection;
    if (!d.Options().Contains(poDisablePrintToFile)) options |= QAbstractPrintDialog::PrintToFile;
    options |= QAbstractPrintDialog::PrintCollateCopies;
    dialog.setOptions(options);
    // A MaxPage of 0 or less sets no limits on the page numbers.
    if (d.MaxPage() > 0) dialog.setMinMax(std::max(1, d.MinPage()), d.MaxPage());
    // The end is raised to the start when it lies before it: from 5 to 0 becomes 5 to 5. Without a
    // positive first page Qt's initial range is kept.
    if (d.PrintRange() == prPageNums && d.FromPage() > 0) {
        dialog.setPrintRange(QAbstractPrintDialog::PageRange);
        dialog.setFromTo(d.FromPage(), std::max(d.FromPage(), d.ToPage()));
    } else if (d.PrintRange() == prSelection) {
        dialog.setPrintRange(QAbstractPrintDialog::Selection);
    }
    if (dialog.exec() != QDialog::Accepted) return false;
    switch (dialog.printRange()) {
    case QAbstractPrintDialog::PageRange:
        d.SetPrintRange(prPageNums);
        d.SetFromPage(dialog.fromPage());
        d.SetToPage(dialog.toPage());
        break;
    case QAbstractPrintDialog::Selection:
        d.SetPrintRange(prSelection);
        break;
    // Whatever is neither a page range nor a selection counts as all pages; the stored page
    // numbers are left as they were.
    default:
        d.SetPrintRange(prAllPages);
        break;
    }
    // Qt's dialog writes the accepted settings into the QPrinter, so copies, collation and output
    // format are read from there and not from the dialog.
    d.SetCopies(printer.copyCount());
    d.SetCollate(printer.collateCopies());
    d.SetPrintToFile(printer.outputFormat() == QPrinter::PdfFormat);
    TakePrinter(printer);
    return true;
}

// The toolkit dialog is not consulted: the settings come from the application's printer and go
// back to it.
bool TQtDialogService::ExecutePrinterSetup(TPrinterSetupDialog&) {
    QPrinter printer(QPrinter::HighResolution);
    CurrentPrinter(printer);
    QPageSetupDialog dialog(&printer, ActiveWindow());
    if (dialog.exec() != QDialog::Accepted) return false;
    TakePrinter(printer);
    return true;
}

// ---- find and replace ---------------------------------------------------------------------------

TQtFindDialog::TQtFindDialog(TFindDialog& dialog, bool replace)
    : QDialog(ActiveWindow()), fDialog(dialog),
      fReplace(replace ? dynamic_cast<TReplaceDialog*>(&dialog) : nullptr) {
    setWindowTitle(replace ? QStringLiteral("Replace") : QStringLiteral("Find"));
    // The window deletes itself once closed, which is why the service holds it through a QPointer
    // and nobody else deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    const TFindOptions o = dialog.Options();
    auto* form = new QFormLayout;
    fFind = new QLineEdit(ToQString(dialog.FindText()));
    form->addRow(QStringLiteral("Fi&nd what:"), fFind);
    // Depends on the cast, not on the flag: with an object that is no TReplaceDialog, fReplace is
    // null and the replace field and buttons are left out.
    if (fReplace) {
        fReplaceWith = new QLineEdit(ToQString(fReplace->ReplaceText()));
        form->addRow(QStringLiteral("Re&place with:"), fReplaceWith);
    }
    // Hidden or disabled boxes are still created and checked from the options, so Apply can read
    // them and writes back the value they came with.
    fMatchCase = new QCheckBox(QStringLiteral("Match &case"));
    fMatchCase->setChecked(o.Contains(frMatchCase));
    fMatchCase->setVisible(!o.Contains(frHideMatchCase));
    fMatchCase->setEnabled(!o.Contains(frDisableMatchCase));
    fWholeWord = new QCheckBox(QStringLiteral("Match &whole word only"));
    fWholeWord->setChecked(o.Contains(frWholeWord));
    fWholeWord->setVisible(!o.Contains(frHideWholeWord));
    fWholeWord->setEnabled(!o.Contains(frDisableWholeWord));
    // One of the two radio buttons is checked from the start, and sharing a parent makes them
    // exclusive. The group is hidden when replacing, and Apply then leaves frDown untouched.
    auto* direction = new QGroupBox(QStringLiteral("Direction"));
    auto* up = new QRadioButton(QStringLiteral("&Up"));
    fDown = new QRadioButton(QStringLiteral("&Down"));
    (o.Contains(frDown) ? fDown : up)->setChecked(true);
    auto* dirLayout = new QHBoxLayout(direction);
    dirLayout->addWidget(up);
    dirLayout->addWidget(fDown);
    direction->setVisible(!fReplace && !o.Contains(frHideUpDown));
    direction->setEnabled(!o.Contains(frDisableUpDown));

    // Buttons with the action role do not close the dialog, so the user can go on searching while
    // it is open.
    auto* buttons = new QDialogButtonBox(Qt::Vertical);
    QPushButton* findNext = buttons->addButton(QStringLiteral("&Find Next"), QDialogButtonBox::ActionRole);
    findNext->setDefault(true);
    // Apply runs first so that Find sees the text and options as they stand in the window now.
    connect(findNext, &QPushButton::clicked, this, [this] {
        Apply();
        fDialog.Find();
    });
    if (fReplace) {
        QPushButton* one = buttons->addButton(QStringLiteral("&Replace"), QDialogButtonBox::ActionRole);
        QPushButton* all = buttons->addButton(QStringLiteral("Replace &All"), QDialogButtonBox::ActionRole);
        connect(one, &QPushButton::clicked, this, [this] {
            Apply();
            // Replace and Replace All make the same call; frReplaceAll tells them apart. It is
            // cleared here because an earlier Replace All leaves it set.
            TFindOptions opts = fDialog.Options();
            fDialog.SetOptions(opts.Exclude(frReplaceAll));
            fReplace->Replace();
        });
        connect(all, &QPushButton::clicked, this, [this] {
            Apply();
            TFindOptions opts = fDialog.Options();
            fDialog.SetOptions(opts.Include(frReplaceAll));
            fReplace->Replace();
        });
    }
    QPushButton* cancel = buttons->addButton(QDialogButtonBox::Cancel);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The widgets made above have no parent yet. Placing them in the window's layout gives them
    // one, so Qt deletes them together with the window.
    auto* left = new QVBoxLayout;
    left->addLayout(form);
    left->addWidget(fMatchCase);
    left->addWidget(fWholeWord);
    left->addWidget(direction);
    left->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left, 1);
    layout->addWidget(buttons);
}

void TQtFindDialog::Apply() {
    fDialog.SetFindText(FromQString(fFind->text()));
    if (fReplace && fReplaceWith) fReplace->SetReplaceText(FromQString(fReplaceWith->text()));
    // Starts from the current options, so flags without a control here, such as the hide and
    // disable ones, survive.
    TFindOptions o = fDialog.Options();
    fMatchCase->isChecked() ? o.Include(frMatchCase) : o.Exclude(frMatchCase);
    fWholeWord->isChecked() ? o.Include(frWholeWord) : o.Exclude(frWholeWord);
    if (!fReplace) fDown->isChecked() ? o.Include(frDown) : o.Exclude(frDown);
    fDialog.SetOptions(o);
}

// Closing the window closes the dialog it shows.
void TQtFindDialog::done(int result) {
    // Cancel, Escape, the window's close button and CloseFind all arrive here. Deletion on close
    // is deferred to the event loop, so the members can still be used afterwards. The Showing test
    // keeps a dialog that has already closed from being closed again.
    QDialog::done(result);
    if (fDialog.Showing()) fDialog.CloseDialog();
}

// Keeps to one window per toolkit dialog: a second call brings the open one to the front and
// leaves its fields alone.
void TQtDialogService::Show(TFindDialog& dialog, bool replace) {
    if (TQtFindDialog* open = FindWindow(dialog)) {
        open->raise();
        open->activateWindow();
        return;
    }
    auto* w = new TQtFindDialog(dialog, replace);
    // Assigning through the key also replaces an entry whose window has since been deleted.
    fFinds[&dialog] = w;
    w->show();
}

void TQtDialogService::ShowFind(TFindDialog& dialog) {
    Show(dialog, false);
}
void TQtDialogService::ShowReplace(TReplaceDialog& dialog) {
    Show(dialog, true);
}

void TQtDialogService::CloseFind(TFindDialog& dialog) {
    auto it = fFinds.find(&dialog);
    if (it == fFinds.end()) return;
    // The entry is taken out before closing, because close() runs done(), which may call back into
    // the toolkit dialog; a nested CloseFind then finds nothing and returns. The pointer is null
    // if the window is already gone.
    QPointer<TQtFindDialog> w = it->second;
    fFinds.erase(it);
    if (w) w->close();
}

// A window that deleted itself reads as null through its QPointer, even while its entry remains in
// the map.
TQtFindDialog* TQtDialogService::FindWindow(TFindDialog& dialog) const {
    auto it = fFinds.find(&dialog);
    return it != fFinds.end() ? it->second.data() : nullptr;
}

// ---- message boxes ------------------------------------------------------------------------------

int TQtDialogService::MessageBox(const UnicodeString& msg, TMsgDlgType type, TMsgDlgButtons buttons) {
    struct TButton {
        TMsgDlgBtn Ours;
        QMessageBox::StandardButton Qt;
        int Result;
    };
    // Rows may share a Qt button, as mbAll and mbYesToAll do, so a pressed button is matched
    // together with the requested set: with just mbYesToAll requested, the mbAll row is passed
    // over and mrYesToAll is returned.
    static const TButton kButtons[] = {
        {mbYes, QMessageBox::Yes, mrYes},
        {mbNo, QMessageBox::No, mrNo},
        {mbOK, QMessageBox::Ok, mrOk},
        {mbCancel, QMessageBox::Cancel, mrCancel},
        {mbAbort, QMessageBox::Abort, mrAbort},
        {mbRetry, QMessageBox::Retry, mrRetry},
        {mbIgnore, QMessageBox::Ignore, mrIgnore},
        {mbAll, QMessageBox::YesToAll, mrAll},
        {mbNoToAll, QMessageBox::NoToAll, mrNoToAll},
        {mbYesToAll, QMessageBox::YesToAll, mrYesToAll},
        {mbHelp, QMessageBox::Help, mrNone},
        {mbClose, QMessageBox::Close, mrCancel},
    };
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    switch (type) {
    case mtWarning:
        icon = QMessageBox::Warning;
        break;
    case mtError:
        icon = QMessageBox::Critical;
        break;
    case mtInformation:
        icon = QMessageBox::Information;
        break;
    case mtConfirmation:
        icon = QMessageBox::Question;
        break;
    default:
        break;
    }
    QMessageBox box(icon, QApplication::applicationDisplayName(), ToQString(msg), QMessageBox::NoButton,
                    ActiveWindow());
    QMessageBox::StandardButtons qtButtons;
    for (const TButton& b : kButtons)
        if (buttons.Contains(b.Ours)) qtButtons |= b.Qt;
    // With no buttons requested the box still gets one to dismiss it.
    if (!qtButtons) qtButtons = QMessageBox::Ok;
    box.setStandardButtons(qtButtons);
    // Must follow setStandardButtons, since Qt ignores a default button that the box does not
    // contain.
    for (const TButton& b : kButtons)
        if (b.Ours == DefaultButton(buttons)) box.setDefaultButton(b.Qt);
    const int pressed = box.exec();
    for (const TButton& b : kButtons)
        if (b.Qt == pressed && buttons.Contains(b.Ours)) return b.Result;
    // Reached when no requested row accounts for the result of exec(), which then counts as a
    // cancel.
    return mrCancel;
}

// Made on the first call and shared by all callers, so they see the same map of open find windows.
TQtDialogService& QtDialogService() {
    static TQtDialogService service;
    return service;
}

} // namespace tk::qt
