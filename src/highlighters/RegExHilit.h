// The regular-expression highlighter: an extended highlighter whose keywords are regular expressions;
// every match in a paragraph takes its keyword's attributes under the usual scope, priority, whole-word,
// positional and veto rules.
#pragma once

#include "VelaMemo/highlighters/ExtHilit.h"
#include "VelaMemo/highlighters/RegExLiterals.h"

#include <memory>
#include <vector>

namespace vela {

// One compiled expression (UTF-16 in, UTF-16 matched, no conversion).  An invalid expression raises an
// exception naming it, the offset of the error and the engine's message; a match that would run away
// (catastrophic backtracking) is stopped by a match limit and raises an exception too.
class TRegExpr {
public:
    TRegExpr();
    ~TRegExpr();
    TRegExpr(const TRegExpr&) = delete;
    TRegExpr& operator=(const TRegExpr&) = delete;

    bool ModifierI = false; // case-insensitive
    bool ModifierR = false; // the Russian letter ranges include the letter yo
    bool ModifierG = true;  // greedy repetition
    bool ModifierX = false; // extended syntax: blanks and # comments in the expression are ignored
    UnicodeString Expression;

    // Compiles with the current modifiers (done by Exec when anything changed).
    void Compile();
    // Searches text[0, len) from 0-based offset `from`; on success MatchPos (0-based) and MatchLen hold
    // the whole match.
    bool Exec(const char16_t* text, int32_t len, int32_t from);
    // Whether a match starts exactly at 0-based offset at of text[0, len) (then MatchPos = at).
    bool ExecAt(const char16_t* text, int32_t len, int32_t at);
    int32_t MatchPos = -1, MatchLen = 0;

private:
    bool Run(const char16_t* text, int32_t len, int32_t from, uint32_t options);

    struct Impl;
    std::unique_ptr<Impl> fImpl;
};

class TRegExHighlighter : public TExtHighlighter, private IRegExConfirm {
public:
    explicit TRegExHighlighter(tk::TComponent* AOwner);
    ~TRegExHighlighter() override;

    bool ExtendedSyntax() const { return fExtendedSyntax; }
    void SetExtendedSyntax(bool v);
    bool GreedyStyle() const { return fGreedyStyle; }
    void SetGreedyStyle(bool v);
    bool RussianAlphaChars() const { return fRussianAlphaChars; }
    void SetRussianAlphaChars(bool v);
    // The start and stop texts of the start/stop keys are expressions too.
    bool RegExStartStop() const { return fRegExStartStop; }
    void SetRegExStartStop(bool v);
    // Keyword expressions that are plain literals are searched together, in one pass over a paragraph, and
    // start and stop expressions that are plain literals are searched as text (on by default); off, the
    // engine runs every expression.  The matches are the same.
    bool LiteralScan() const { return fLiteralScan; }
    void SetLiteralScan(bool v) { fLiteralScan = v; }

    // Builds one expression per keyword (raises on an invalid one, before any text is touched).
    void AcquireKeys();
    // Builds the start and stop expressions of every start/stop key.
    void AcquireSS();
    void InvalidateKeys();

    bool FindStart(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) override;
    bool FindStop(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) override;

    void ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase) override;
    // Edits re-parse whole paragraphs: a match may reach anywhere in its paragraph.
    bool FixRange(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase, int32_t SSBase) override;
    const tk::TPropertyTable* PublishedProperties() const override;

private:
    void ApplyParagraph(IvmTextHost& memo, int32_t parNb, int32_t KeywordBase, int32_t SSBase);
    bool Accept(IvmTextHost& memo, int32_t parNb, int32_t k, int32_t p, int32_t n, int32_t KeywordBase,
                int32_t SSBase);
    int32_t MatchAt(int32_t k, const char16_t* text, int32_t len, int32_t p) override;
    // The first non-empty match of key c's start (or stop) expression from offset `from` on.
    bool FirstMatch(int32_t c, bool stop, const char16_t* text, int32_t len, int32_t from, int32_t& p,
                    int32_t& n);

    std::vector<std::unique_ptr<TRegExpr>> fKeysRE;
    // The keywords the literal set searches for, and the others, whose expressions search alone (both in
    // list order).
    TRegExLiteralSet fLiterals;
    std::vector<int32_t> fEngineKeys;
    bool fLiteralScan = true;
    std::vector<TRegExMatch> fMatches; // scratch of ApplyParagraph
    std::vector<std::pair<std::unique_ptr<TRegExpr>, std::unique_ptr<TRegExpr>>> fSSRE;
    // Per start/stop key, its start and stop texts when the expressions are plain literals (caseless ones
    // in lower case), else empty.
    struct SSLiteral {
        UnicodeString text;
        bool caseless = false;
    };
    std::vector<std::pair<SSLiteral, SSLiteral>> fSSLiterals;
    bool fKeysAcquired = false;
    uint64_t fAcquiredGeneration = 0;
    bool fExtendedSyntax = false, fGreedyStyle = true, fRussianAlphaChars = false, fRegExStartStop = false;
};

} // namespace vela
