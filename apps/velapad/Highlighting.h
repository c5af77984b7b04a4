// Highlighting by file type.
#pragma once

#include "VelaMemo/control/VelaMemo.h"

#include <QString>
#include <QStringList>

namespace velapad {

// The file types the View menu offers; the first is plain text.
QStringList FileTypes();
// The file type a path's name suggests (plain text for unknown ones).
QString FileTypeOf(const QString& path);
// Gives the control the highlighting of the file type of path.
void AttachHighlighter(vela::TVelaMemo& memo, const QString& path);
// Gives the control the highlighting of a file type of FileTypes().
void AttachFileType(vela::TVelaMemo& memo, const QString& type);

} // namespace velapad
