// File types and the highlighter each one gets.
#include "Highlighting.h"

#include "highlighters/CPPHilit.h"

#include <QFileInfo>

namespace velapad {

namespace {

const QString kPlain = QStringLiteral("Plain text");
const QString kCpp = QStringLiteral("C++");

} // namespace

QStringList FileTypes() {
    return {kPlain, kCpp};
}

QString FileTypeOf(const QString& path) {
    static const QStringList cpp{"c",  "cc",  "cpp", "cxx", "c++", "h",
                                 "hh", "hpp", "hxx", "h++", "ipp", "inl"};
    const QString suffix = QFileInfo(path).suffix().toLower();
    return cpp.contains(suffix) ? kCpp : kPlain;
}

void AttachHighlighter(vela::TVelaMemo& memo, const QString& path) {
    AttachFileType(memo, FileTypeOf(path));
}

void AttachFileType(vela::TVelaMemo& memo, const QString& type) {
    vela::TVelaHighlighter* old = memo.Highlighter();
    if (type == kCpp) {
        if (dynamic_cast<vela::TCPPHighlighter*>(old)) return;
        // Owned by the control, so it goes with its tab.
        memo.SetHighlighter(new vela::TCPPHighlighter(&memo));
    } else {
        memo.SetHighlighter(nullptr);
    }
    // A highlighter made for this control goes when it is replaced.
    if (old && old->Owner() == &memo) delete old;
    // A highlighter attached at run time styles the text only once its keys are applied anew.
    memo.ReApplyKeywords();
}

} // namespace velapad
