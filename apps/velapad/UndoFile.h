// The undo history kept beside a file, so that reopening the file brings its undo back. The history
// file ".NAME.velapad-undo" holds a fingerprint of the file's bytes and then the control's undo stream;
// a history whose fingerprint no longer matches the file is dropped.
#pragma once

#include "VelaMemo/control/VelaMemo.h"

#include <QByteArray>
#include <QString>

namespace velapad {

QString UndoFilePath(const QString& path);
// Writes the history that belongs to bytes, the file's content just saved; answers an error or an
// empty string.
QString SaveUndoBeside(vela::TVelaMemo& memo, const QString& path, const QByteArray& bytes);
// Gives the control the history kept beside path when it belongs to bytes, the file's content just
// read. A history that does not fit is removed and the answer says so; otherwise the answer is empty.
QString LoadUndoBeside(vela::TVelaMemo& memo, const QString& path, const QByteArray& bytes);

} // namespace velapad
