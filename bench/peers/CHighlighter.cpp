/*
 * Colours C source line by line through QSyntaxHighlighter and can write the result out as one
 * class character per source character. The constructor builds the keyword set and three text
 * formats; highlightBlock scans a line once from left to right, and the block state carries an
 * open block comment into the next line. SyntaxHighlighterClasses runs the highlighter on a
 * document of its own and reads the formats back, telling them apart by bold and italic, so it
 * depends on how the constructor sets them.
 */
#include "CHighlighter.h"

#include "../Inputs.h"
#include "Peers.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

namespace bench {

namespace {

constexpr int kInBlockComment = 1; // block state of a line that ends inside /* ... */

bool IsIdentStart(QChar c) {
    return c.isLetter() || c == u'_';
}
bool IsIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == u'_';
}

} // namespace

CHighlighter::CHighlighter(QObject* parent) : QSyntaxHighlighter(parent) {
    std::vector<std::pair<size_t, size_t>> spans;
    for (const std::string& k : Keywords()) {
        // Only offsets are kept while the buffer grows, since an append can reallocate it and
        // leave earlier views dangling; the views are taken once the text is complete.
        spans.emplace_back(fKeywordChars.size(), k.size());
        fKeywordChars.append(k.begin(), k.end());
    }
    for (auto [at, len] : spans) fKeywords.insert(std::u16string_view(fKeywordChars).substr(at, len));
    fKeyword.setFontWeight(QFont::Bold);
    fKeyword.setForeground(Qt::darkBlue);
    fComment.setForeground(Qt::darkGreen);
    fComment.setFontItalic(true);
    fString.setForeground(Qt::darkRed);
}

bool CHighlighter::IsKeyword(const QChar* s, qsizetype n) const {
    return fKeywords.count(
               std::u16string_view(reinterpret_cast<const char16_t*>(s), static_cast<size_t>(n))) != 0;
}

void CHighlighter::highlightBlock(const QString& text) {
    const QChar* s = text.constData();
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Reset first, so that a line whose comment an edit has closed stops passing the open state
    // on; the two branches for an unclosed comment set it again.
    setCurrentBlockState(0);
    if (previousBlockState() == kInBlockComment) {
        qsizetype end = text.indexOf(QLatin1String("*/"));
        if (end < 0) {
            setFormat(0, static_cast<int>(n), fComment);
            setCurrentBlockState(kInBlockComment);
            return;
        }
        setFormat(0, static_cast<int>(end + 2), fComment);
        i = end + 2;
    }
    while (i < n) {
        QChar c = s[i];
        if (c == u'/' && i + 1 < n && s[i + 1] == u'/') {
            setFormat(static_cast<int>(i), static_cast<int>(n - i), fComment);
            return;
        }
        if (c == u'/' && i + 1 < n && s[i + 1] == u'*') {
            qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            if (end < 0) {
                setFormat(static_cast<int>(i), static_cast<int>(n - i), fComment);
                setCurrentBlockState(kInBlockComment);
                return;
            }
            setFormat(static_cast<int>(i), static_cast<int>(end + 2 - i), fComment);
            i = end + 2;
        } else if (c == u'"' || c == u'\'') {
            qsizetype j = i + 1;
            while (j < n && s[j] != c) j += s[j] == u'\\' ? 2 : 1;
            // A backslash as the last character makes the two-step skip land on n + 1; the min
            // brings j back to n.
            j = std::min(j + 1, n); // a literal left open ends with its line
            setFormat(static_cast<int>(i), static_cast<int>(j - i), fString);
            i = j;
        } else if (IsIdentStart(c)) {
            qsizetype j = i + 1;
            while (j < n && IsIdentChar(s[j])) ++j;
            if (IsKeyword(s + i, j - i)) setFormat(static_cast<int>(i), static_cast<int>(j - i), fKeyword);
            i = j;
        } else {
            ++i;
        }
    }
}

std::string SyntaxHighlighterClasses(const std::string& src) {
    QTextDocument doc;
    doc.setPlainText(QString::fromLatin1(src.data(), static_cast<qsizetype>(src.size())));
    CHighlighter h;
    h.setDocument(&doc);
    h.rehighlight();
    std::string out;
    for (QTextBlock b = doc.firstBlock(); b.isValid(); b = b.next()) {
        std::string line(static_cast<size_t>(b.text().size()), '.');
        for (const QTextLayout::FormatRange& f : b.layout()->formats()) {
            char c = f.format.fontWeight() == QFont::Bold ? 'k' : f.format.fontItalic() ? 'c' : 's';
            for (int i = f.start; i < f.start + f.length; ++i) line[static_cast<size_t>(i)] = c;
        }
        out += line + '\n';
    }
    return out;
}

} // namespace bench
