// Reading and writing one document's file.
#include "Document.h"

#include "Highlighting.h"
#include "SafeSave.h"
#include "UndoFile.h"

#include "toolkit/qt/QtWindows.h"

#include <QFileInfo>
#include <QVBoxLayout>

namespace velapad {

TPadDocument::TPadDocument(int untitledNumber, QWidget* parent)
    : QWidget(parent), fMemo(std::make_unique<vela::TVelaMemo>()), fUntitledNumber(untitledNumber),
      fFileType(FileTypes().front()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fMemo->SetScrollBars(tk::ssBoth);
    fMemo->SetLineBreak(vela::vbLF);
    // Large files report their load and layout often enough for a smooth progress bar.
    fMemo->SetProgressInterval(100);
    fMemoWidget = tk::qt::EmbedControl(*fMemo, this);
    if (fMemoWidget) layout->addWidget(fMemoWidget);
    fMemo->OnChange = [this](tk::TObject*) { emit TextChanged(); };
    fMemo->OnSelMove = [this](tk::TObject*) { emit SelectionMoved(); };
    fMemo->OnProgress = [this](tk::TObject*) { emit Progress(); };
}

TPadDocument::~TPadDocument() {
    fMemo->OnChange = nullptr;
    fMemo->OnSelMove = nullptr;
    fMemo->OnProgress = nullptr;
    fMemo->Finalize();
    fMemo->DestroyHandle();
}

void TPadDocument::FocusMemo() {
    if (QWidget* client = tk::qt::ClientWidget(fMemo->Handle())) client->setFocus();
}

QString TPadDocument::DisplayName() const {
    if (fPath.isEmpty()) return QStringLiteral("Untitled %1").arg(fUntitledNumber);
    return QFileInfo(fPath).fileName();
}

bool TPadDocument::Modified() const {
    return fMemo->Modified();
}

void TPadDocument::SetFormat(const TFileFormat& f) {
    if (f == fFormat) return;
    fFormat = f;
    fMemo->SetLineBreak(f.LineBreak);
    fMemo->SetModified(true);
    emit TextChanged();
}

void TPadDocument::SetFileType(const QString& type) {
    fFileType = type;
    AttachFileType(*fMemo, type);
}

QString TPadDocument::Load(const QString& path, QString* notice) {
    const TReadResult read = ReadTextFile(path);
    if (!read.Error.isEmpty()) return read.Error;
    const TSniffResult sniff = SniffFormat(read.Bytes);
    if (sniff.Binary)
        return QStringLiteral("“%1” looks like a binary file (it holds NUL bytes) and was not opened.")
            .arg(path);
    TFileFormat format = sniff.Format;
    // A file without breaks keeps the style of the text it replaces; one with mixed breaks is saved
    // with the style of its first break throughout.
    if (!sniff.HasBreaks) format.LineBreak = fOnDisk ? fFormat.LineBreak : vela::vbLF;
    try {
        LoadIntoMemo(*fMemo, read.Bytes, format);
    } catch (const std::exception& e) {
        return QStringLiteral("Cannot read “%1”: %2").arg(path, QString::fromUtf8(e.what()));
    }
    fMemo->SetLineBreak(format.LineBreak);
    fFormat = format;
    fPath = QFileInfo(path).absoluteFilePath();
    const QString undoNote = fKeepUndo ? LoadUndoBeside(*fMemo, fPath, read.Bytes) : QString();
    if (notice) {
        QStringList notes;
        if (!undoNote.isEmpty()) notes << undoNote;
        if (sniff.InvalidUtf8) notes << QStringLiteral("it is not valid UTF-8 and was read as Windows-1252");
        if (sniff.MixedBreaks)
            notes << QStringLiteral("its line breaks are mixed; saving writes %1 throughout")
                         .arg(LineBreakName(format.LineBreak));
        if (!notes.isEmpty())
            *notice = QStringLiteral("“%1”: %2.").arg(DisplayName(), notes.join(QStringLiteral("; ")));
    }
    AcceptDiskState();
    fMemo->SetSelStart(0);
    SetFileType(FileTypeOf(fPath));
    emit TextChanged();
    emit SelectionMoved();
    return {};
}

QString TPadDocument::Reload() {
    const int32_t caret = fMemo->SelStart();
    const int32_t top = fMemo->TopOrigin(), left = fMemo->LeftOrigin();
    const QString error = Load(fPath);
    if (!error.isEmpty()) return error;
    fMemo->SetSelStart(std::min(caret, fMemo->CharCount()));
    fMemo->SetTopLeft(top, left, 0);
    emit SelectionMoved();
    return {};
}

void TPadDocument::BindToNewFile(const QString& path) {
    fPath = QFileInfo(path).absoluteFilePath();
    fOnDisk = false;
    SetFileType(FileTypeOf(fPath));
    emit TextChanged();
}

QString TPadDocument::SaveTo(const QString& path) {
    QByteArray bytes;
    try {
        bytes = SaveFromMemo(*fMemo, fFormat);
        if (const int line = FirstLostLine(*fMemo, fFormat, bytes); line > 0)
            return QStringLiteral(
                       "Cannot save “%1” in %2: line %3 holds characters that encoding cannot store; "
                       "choose another encoding in the status bar.")
                .arg(path, EncodingName(fFormat))
                .arg(line);
    } catch (const std::exception& e) {
        return QStringLiteral("Cannot save “%1”: %2").arg(path, QString::fromUtf8(e.what()));
    }
    const QString error = WriteFileSafely(path, bytes);
    if (!error.isEmpty()) return error;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (absolute != fPath) {
        fPath = absolute;
        SetFileType(FileTypeOf(fPath));
    }
    // The file is saved; a history that cannot be written beside it is only lost.
    if (fKeepUndo) SaveUndoBeside(*fMemo, fPath, bytes);
    fMemo->SetModified(false);
    AcceptDiskState();
    emit TextChanged();
    return {};
}

bool TPadDocument::ChangedOnDisk() const {
    if (!fOnDisk) return false;
    const QFileInfo info(fPath);
    if (!info.exists()) return true;
    return info.lastModified() != fDiskTime || info.size() != fDiskSize;
}

void TPadDocument::AcceptDiskState() {
    const QFileInfo info(fPath);
    fOnDisk = info.exists();
    fDiskTime = info.lastModified();
    fDiskSize = info.size();
}

} // namespace velapad
