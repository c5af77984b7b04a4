// A QSyntaxHighlighter with the rules every contender colours: the keywords as whole words, line and
// block comments, string and character literals.
#pragma once

#include <QSyntaxHighlighter>
#include <QTextCharFormat>

#include <string_view>
#include <unordered_set>

namespace bench {

class CHighlighter : public QSyntaxHighlighter {
public:
    explicit CHighlighter(QObject* parent = nullptr);

protected:
    void highlightBlock(const QString& text) override;

private:
    bool IsKeyword(const QChar* s, qsizetype n) const;
    std::u16string fKeywordChars; // the keywords' text, which fKeywords views into
    std::unordered_set<std::u16string_view> fKeywords;
    QTextCharFormat fKeyword, fComment, fString;
};

} // namespace bench
