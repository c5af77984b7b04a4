// File types and the highlighter each one gets.
#include "Highlighting.h"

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
    // Every type shows as plain text until the C++ highlighter is linked in here.
    (void)memo;
    (void)type;
}

} // namespace velapad
