// Keyword expressions that are plain literals, searched together: one pass over a paragraph finds the
// matches of all of them, the same matches a search for each alone gives.
#pragma once

#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <cstdint>
#include <vector>

namespace vela {

using tk::UnicodeString;

// Word-boundary assertions (\b) at the very start or the very end of an otherwise plain literal.
enum TLiteralEdges : uint8_t { leNone = 0, leWordBefore = 1, leWordAfter = 2 };

// The text a plain literal expression stands for: no operator, class, group, anchor or option setting,
// and escapes only of ASCII punctuation; with the extended syntax, no blank and no comment sign.  A
// caseless literal qualifies only when it is all ASCII.  With edges, a word boundary may also open or
// close the expression (told in *edges).  False for any other expression.
bool PlainLiteral(const UnicodeString& expression, bool caseless, bool extended, UnicodeString& literal,
                  uint8_t* edges = nullptr);

// Where a plain literal (no word boundaries) first occurs in text[from, len), -1 for nowhere: the match a
// search by the engine finds.  A caseless literal is given in lower case and all ASCII; its letters match
// in either case, k also the Kelvin sign and s the long s.
int32_t FindPlainLiteral(const char16_t* text, int32_t len, int32_t from, const UnicodeString& literal,
                         bool caseless);

// One match: keyword k at paragraph offset p, n characters.
struct TRegExMatch {
    int32_t k, p, n;
};

// Decides what the literal set cannot: the length of keyword k's match starting exactly at offset p of
// the text, 0 for none (a word boundary next to a character beyond ASCII is left to the engine).
class IRegExConfirm {
public:
    virtual int32_t MatchAt(int32_t k, const char16_t* text, int32_t len, int32_t p) = 0;

protected:
    ~IRegExConfirm() = default;
};

// Literals searched in one pass over a text (an Aho-Corasick automaton over the characters they use).
// Each literal keeps its matches apart as a search for it alone would: from the start of the text, its
// leftmost occurrence, then the leftmost one starting at or after the end of that, and so on.  A
// caseless literal matches the ASCII letters in either case, the Kelvin sign for k and the long s for s,
// as the expression engine's caseless matching does.
class TRegExLiteralSet {
public:
    void Clear();
    // Whether literal k fits the automaton's size budget; when it does not, it is left out.  A literal with
    // edges matches only where its word boundaries hold (ASCII word characters: letters, digits and _).
    bool Add(int32_t k, const UnicodeString& literal, bool caseless, uint8_t edges = leNone);
    void Build();
    bool Empty() const { return fExact.Empty() && fCaseless.Empty(); }
    // Appends the matches of every literal in text[0, len), in no particular order; confirm decides the
    // word boundaries next to characters beyond ASCII.  False, with nothing appended, for a text holding
    // a surrogate code unit: its matches are left to the expression engine.
    bool Scan(const char16_t* text, int32_t len, std::vector<TRegExMatch>& out, IRegExConfirm* confirm);

private:
    class Automaton {
    public:
        void Clear();
        bool Empty() const { return fLiterals.empty(); }
        bool Fits(const UnicodeString& literal) const;
        void Add(int32_t k, const UnicodeString& literal, uint8_t edges);
        void Build(bool caseless);
        bool Scan(const char16_t* text, int32_t len, std::vector<TRegExMatch>& out, IRegExConfirm* confirm);

    private:
        uint32_t ClassOf(char16_t c) const;

        struct Literal {
            int32_t k;
            UnicodeString text;
            uint8_t edges;
        };
        std::vector<Literal> fLiterals;
        std::vector<char16_t> fChars; // the distinct characters of the literals, sorted
        size_t fTotalLength = 0;
        bool fCaseless = false;
        // Character classes: 0 for a character no literal holds, else 1 + its index in fChars.
        uint32_t fAscii[128] = {};
        uint32_t fKelvin = 0, fLongS = 0;
        uint32_t fClasses = 1;
        // Transitions: entry (state * fClasses + class) holds next state * fClasses, times 2, plus 1 when
        // some literal ends in the next state.
        std::vector<uint32_t> fDelta;
        std::vector<uint32_t> fOutBegin; // per state, its ending literals in fOut
        std::vector<uint32_t> fOut;
        std::vector<int32_t> fNext; // per literal, where its next match may start (scratch of Scan)
    };

    Automaton fExact, fCaseless;
};

} // namespace vela
