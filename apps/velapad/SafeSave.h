// Writing a file so that it is never left half-written.
#pragma once

#include <QByteArray>
#include <QString>

namespace velapad {

// Writes bytes to a temporary file beside path, syncs it, gives it the permissions of the file it
// replaces (or the usual ones for a new file) and renames it over path; a symbolic link is followed
// and kept. newFileMode (when not -1) gives a new file its permission bits instead of the umask.
// Answers an empty string on success, else a message; on failure path is unchanged.
QString WriteFileSafely(const QString& path, const QByteArray& bytes, int newFileMode = -1);

} // namespace velapad
