// File types and the highlighter each one gets: the library's table of highlighted types, plain text
// for everything else.
#include "Highlighting.h"

#include "VelaMemo/highlighters/FileTypes.h"
#include "VelaMemo/toolkit/qt/QtConvert.h"

#include <QFileInfo>

#include <typeinfo>

namespace velapad {

namespace {

const QString kPlain = QStringLiteral("Plain text");

} // namespace

QStringList FileTypes() {
    QStringList types{kPlain};
    for (const vela::TvmFileType& t : vela::HighlightedFileTypes()) types << tk::qt::ToQString(t.Name);
    return types;
}

QString FileTypeOf(const QString& path) {
    const tk::UnicodeString type = vela::FileTypeOfExtension(tk::qt::FromQString(QFileInfo(path).suffix()));
    return type.empty() ? kPlain : tk::qt::ToQString(type);
}

void AttachHighlighter(vela::TVelaMemo& memo, const QString& path) {
    AttachFileType(memo, FileTypeOf(path));
}

void AttachFileType(vela::TVelaMemo& memo, const QString& type) {
    vela::TVelaHighlighter* old = memo.Highlighter();
    // Owned by the control, so it goes with its tab.
    vela::TVelaHighlighter* next = vela::CreateHighlighterFor(tk::qt::FromQString(type), &memo);
    if (old && next && typeid(*old) == typeid(*next)) {
        delete next; // the same language again (a reload): its styles stay
        return;
    }
    memo.SetHighlighter(next);
    // A highlighter made for this control goes when it is replaced.
    if (old && old->Owner() == &memo) delete old;
    // A highlighter attached at run time styles the text only once its keys are applied anew.
    memo.ReApplyKeywords();
}

} // namespace velapad
