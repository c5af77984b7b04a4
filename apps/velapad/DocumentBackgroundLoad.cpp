// Opening a large file without holding up the window: its first lines are shown at once, read-only,
// while another thread reads and decodes the whole file; the control then loads the decoded text in
// the background (its first screen at once, the rest in chunks while the window runs), keeping the
// caret and the view where the user left them.
#include "Document.h"

#include "FirstPaint.h"
#include "Highlighting.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>

namespace velapad {

namespace {

qint64 gBackgroundLoadSize = qint64(8) * 1024 * 1024;
// Enough for the first screen of any window, and small enough to show at once.
constexpr qint64 kPreviewBytes = 64 * 1024;
// How long the reading waits at most for the preview to be painted, in milliseconds.
constexpr int kPreviewShowTime = 100;

} // namespace

qint64 TPadDocument::BackgroundLoadSize() {
    return gBackgroundLoadSize;
}

void TPadDocument::SetBackgroundLoadSize(qint64 bytes) {
    gBackgroundLoadSize = bytes;
}

QString TPadDocument::StartBackgroundLoad(const QString& path) {
    if (const QString problem = TextFileProblem(path); !problem.isEmpty()) return problem;
    if (!QFileInfo(path).isReadable()) {
        // The read itself tells why.
        const TReadResult read = ReadTextFile(path);
        if (!read.Error.isEmpty()) return read.Error;
    }
    fLoading = true;
    fReadOnlyBefore = fMemo->ReadOnly();
    fMemo->SetReadOnly(true);
    // A file read again keeps showing the text it had until the new one comes.
    const bool again = fOnDisk && QFileInfo(path).absoluteFilePath() == fPath;
    fReloading = again;
    if (const TPreview preview = again ? TPreview() : ReadPreview(path, kPreviewBytes);
        !preview.Bytes.isEmpty()) {
        try {
            LoadIntoMemo(*fMemo, preview.Bytes, preview.Format);
            fMemo->SetSelStart(0);
        } catch (const std::exception&) {
            // The whole file's load tells what is wrong with it.
        }
    }
    fPath = QFileInfo(path).absoluteFilePath();
    fFileType = FileTypeOf(fPath);
    AttachFileType(*fMemo, fFileType);
    FitStyles();

    fCancelLoad = std::make_shared<std::atomic<bool>>(false);
    // The reading thread starts once the preview is on screen (or soon after, for a window not shown):
    // started at once it slows the first paint, competing for the memory it fills.
    auto started = std::make_shared<bool>(false);
    auto start = [path, started, cancel = fCancelLoad, self = QPointer<TPadDocument>(this)] {
        if (*started || *cancel) return;
        *started = true;
        QThreadPool::globalInstance()->start([path, cancel, self] {
            TDecodedFile file = DecodeTextFile(path);
            QCoreApplication* app = QCoreApplication::instance();
            if (*cancel || !app) return;
            QMetaObject::invokeMethod(
                app,
                [self, file = std::make_shared<TDecodedFile>(std::move(file))]() mutable {
                    if (self) self->FinishBackgroundLoad(*file);
                    // Freeing a large file's bytes takes a while: another thread does it.
                    QThreadPool::globalInstance()->start(
                        [file = std::move(file)]() mutable { file.reset(); });
                },
                Qt::QueuedConnection);
        });
    };
    new TFirstPaintWatch(*this, start);
    QTimer::singleShot(kPreviewShowTime, this, start);
    emit TextChanged();
    emit SelectionMoved();
    return {};
}

void TPadDocument::FinishBackgroundLoad(const TDecodedFile& file) {
    // Where the preview was scrolled to and its caret stay where the whole text allows.
    const int32_t caret = fMemo->SelStart();
    const int32_t top = fMemo->TopOrigin(), left = fMemo->LeftOrigin();
    fLoading = false;
    fCancelLoad.reset();
    fMemo->SetReadOnly(fReadOnlyBefore);
    QString notice;
    const QString error = Apply(fPath, file, &notice, true);
    if (error.isEmpty()) {
        fMemo->FinishLoadingUpTo(caret);
        fMemo->SetSelStart(std::min(caret, fMemo->CharCount()));
        fMemo->SetTopLeft(top, left, 0);
        emit SelectionMoved();
    }
    emit LoadFinished(error, notice, fReloading);
}

} // namespace velapad
