// Undo histories beside their files.
#include "UndoFile.h"

#include "FileFormat.h"
#include "SafeSave.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

namespace velapad {

namespace {

const QByteArray kMagic = QByteArrayLiteral("velapad-undo 1\n");

QByteArray Fingerprint(const QByteArray& bytes) {
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

} // namespace

QString UndoFilePath(const QString& path) {
    const QFileInfo info(path);
    return info.absolutePath() + QStringLiteral("/.") + info.fileName() + QStringLiteral(".velapad-undo");
}

QString SaveUndoBeside(vela::TVelaMemo& memo, const QString& path, const QByteArray& bytes) {
    // A history is a file of our own: a link in its place (which anybody with the folder could plant)
    // is never followed.
    if (QFileInfo(UndoFilePath(path)).isSymLink())
        return QStringLiteral("“%1” is a symbolic link; no history is written there.")
            .arg(UndoFilePath(path));
    tk::TMemoryStream stream;
    memo.SaveUndo(stream);
    QByteArray out = kMagic + Fingerprint(bytes);
    out.append(static_cast<const char*>(stream.Memory()), qsizetype(stream.Size()));
    // The history holds the text's past: nobody may read it who may not read the file.
    struct stat file {};
    const int mode =
        ::stat(QFile::encodeName(path).constData(), &file) == 0 ? int(file.st_mode & 0666) : 0600;
    return WriteFileSafely(UndoFilePath(path), out, mode);
}

QString LoadUndoBeside(vela::TVelaMemo& memo, const QString& path, const QByteArray& bytes) {
    const QString undoPath = UndoFilePath(path);
    QFile f(undoPath);
    if (QFileInfo(undoPath).isSymLink() || !f.exists() || !f.open(QIODevice::ReadOnly)) return {};
    const QByteArray kept = f.readAll();
    f.close();
    const QByteArray head = kMagic + Fingerprint(bytes);
    bool fits = kept.startsWith(head);
    if (fits) {
        const QByteArray history = kept.mid(head.size());
        TByteView stream(history);
        try {
            memo.LoadUndo(stream);
        } catch (const std::exception&) {
            fits = false;
        }
    }
    if (fits) return {};
    QFile::remove(undoPath);
    return QStringLiteral("the undo history kept beside it no longer fits the file and was dropped");
}

} // namespace velapad
