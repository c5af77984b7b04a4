/*
 * Recognises expressions that are really fixed text and finds that text without running the
 * expression engine. PlainLiteral strips escapes and outer word boundaries; the result goes to
 * FindPlainLiteral for a single search or to TRegExLiteralSet for a joint one. The set needs its
 * Add calls first, then Build, then Scan, because Build numbers the characters and lays out the
 * tables that Scan walks. Exact and caseless literals live in separate automata whose matches go
 * to one list. Where a word boundary touches a character beyond ASCII, the IRegExConfirm callback
 * gives the answer.
 */
#include "VelaMemo/highlighters/RegExLiterals.h"

#include "VelaMemo/highlighting/KeyEngineWork.h"

#include <algorithm>
#include <deque>

namespace vela {

namespace {

// States times classes of one automaton at most: 16 MB of transitions.
constexpr size_t kTableBudget = size_t(1) << 22;

// These two lie beyond ASCII yet fold to the ASCII letters k and s, so caseless matching has to
// name them.
constexpr char16_t kKelvinSign = 0x212A, kLongS = 0x017F;

bool IsAsciiAlnum(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool IsSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}

// The blanks the extended syntax skips in an expression.
bool IsPatternBlank(char16_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0x200E || c == 0x200F || c == 0x2028 ||
           c == 0x2029;
}

char16_t AsciiLower(char16_t c) {
    return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c;
}

bool IsAsciiWord(char16_t c) {
    return IsAsciiAlnum(c) || c == u'_';
}

enum class EdgeTest { Holds, Fails, Unknown };

// Whether a word boundary lies between two characters (a side outside the text counts as no word
// character); unknown when either lies beyond ASCII, whose word characters are the engine's to say.
EdgeTest BoundaryBetween(const char16_t* text, int32_t len, int32_t before, int32_t after) {
    const bool hasBefore = before >= 0, hasAfter = after < len;
    if ((hasBefore && text[before] >= 0x80) || (hasAfter && text[after] >= 0x80)) return EdgeTest::Unknown;
    const bool w1 = hasBefore && IsAsciiWord(text[before]), w2 = hasAfter && IsAsciiWord(text[after]);
    return w1 != w2 ? EdgeTest::Holds : EdgeTest::Fails;
}

// The word boundaries a literal asks for around text[p, p + n).
EdgeTest Edges(const char16_t* text, int32_t len, int32_t p, int32_t n, uint8_t edges) {
    // A failed edge returns at once and outranks Unknown, which spares the confirm callback when
    // one side is already ruled out.
    EdgeTest result = EdgeTest::Holds;
    if (edges & leWordBefore) {
        const EdgeTest t = BoundaryBetween(text, len, p - 1, p);
        if (t == EdgeTest::Fails) return t;
        if (t == EdgeTest::Unknown) result = t;
    }
    if (edges & leWordAfter) {
        // For cat at p = 2, n = 3 in "a cats", this compares text[4] = t with text[5] = s: both
        // are word characters, so the edge fails.
        const EdgeTest t = BoundaryBetween(text, len, p + n - 1, p + n);
        if (t == EdgeTest::Fails) return t;
        if (t == EdgeTest::Unknown) result = t;
    }
    return result;
}

} // namespace

// Walks the expression once, copying characters until something other than plain text turns up. On
// false, literal and *edges may hold a partial result, so a caller must look at the return value
// first.
bool PlainLiteral(const UnicodeString& expression, bool caseless, bool extended, UnicodeString& literal,
                  uint8_t* edges) {
    literal.clear();
    if (edges) *edges = leNone;
    for (size_t i = 0; i < expression.size(); ++i) {
        char16_t c = expression[i];
        if (c == u'\\') {
            // A backslash before ASCII punctuation or a blank takes the character as it is; before a
            // letter or digit it starts an escape sequence, of which only \b at either end is taken.
            if (i + 1 == expression.size()) return false;
            c = expression[++i];
            // i already stands on the b here, so i == 1 means the backslash opened the expression.
            // In \bcat\b the first b is at 1 and sets leWordBefore, the second at 6 of 7
            // characters sets leWordAfter. Without an edges pointer, \b falls through to the test
            // below and is refused.
            if (c == u'b' && edges && (i == 1 || i + 1 == expression.size())) {
                *edges |= i == 1 ? leWordBefore : leWordAfter;
                continue;
            }
            if (c >= 0x80 || c < 0x20 || IsAsciiAlnum(c)) return false;
        } else if (std::u16string_view(u"^$.[]|()?*+{}").find(c) != std::u16string_view::npos) {
            return false;
        } else if (extended && (c == u'#' || IsPatternBlank(c))) {
            return false;
        }
        // Applies to escaped characters as well. Caseless text beyond ASCII is refused because the
        // folding here knows only the ASCII letters and their two outside partners.
        if (IsSurrogate(c) || (caseless && c >= 0x80)) return false;
        literal.push_back(c);
    }
    return !literal.empty();
}

int32_t FindPlainLiteral(const char16_t* text, int32_t len, int32_t from, const UnicodeString& literal,
                         bool caseless) {
    const int32_t n = static_cast<int32_t>(literal.size());
    // The empty literal has to be ruled out before literal[0] is read. With len = 5 and n = 3 the
    // last possible start is 2, so a from of 3 gives -1.
    if (n == 0 || from < 0 || from > len - n) return -1;
    // The characters a match may begin with are looked for several positions at a time.
    const char16_t first = literal[0];
    keyengine::TCharScan firsts;
    firsts.Add(first);
    if (caseless && first >= u'a' && first <= u'z') firsts.Add(static_cast<char16_t>(first - 32));
    if (caseless && first == u'k') firsts.Add(kKelvinSign);
    if (caseless && first == u's') firsts.Add(kLongS);
    auto folded = [](char16_t c) { return c == kKelvinSign ? u'k' : c == kLongS ? u's' : AsciiLower(c); };
    const int32_t end = len - n + 1; // past the last offset a match may begin at
    for (int32_t p = firsts.Next(text, from, end); p < end; p = firsts.Next(text, p + 1, end)) {
        int32_t i = 1;
        if (caseless)
            while (i < n && folded(text[p + i]) == literal[i]) ++i;
        else
            while (i < n && text[p + i] == literal[i]) ++i;
        if (i == n) return p;
    }
    return -1;
}

void TRegExLiteralSet::Clear() {
    fExact.Clear();
    fCaseless.Clear();
}

bool TRegExLiteralSet::Add(int32_t k, const UnicodeString& literal, bool caseless, uint8_t edges) {
    Automaton& a = caseless ? fCaseless : fExact;
    UnicodeString text = literal;
    // Lowering comes before Fits and Add, so Foo and FOO become the same path in the automaton.
    if (caseless) std::transform(text.begin(), text.end(), text.begin(), AsciiLower);
    if (!a.Fits(text)) return false;
    a.Add(k, text, edges);
    return true;
}

void TRegExLiteralSet::Build() {
    fExact.Build(false);
    fCaseless.Build(true);
}

bool TRegExLiteralSet::Scan(const char16_t* text, int32_t len, std::vector<TRegExMatch>& out,
                            IRegExConfirm* confirm) {
    // Matches appended before a surrogate turns up are cut off again, while what the caller
    // already had in out stays.
    const size_t mark = out.size();
    if (fExact.Scan(text, len, out, confirm) && fCaseless.Scan(text, len, out, confirm)) return true;
    out.resize(mark);
    return false;
}

void TRegExLiteralSet::Automaton::Clear() {
    *this = Automaton();
}

bool TRegExLiteralSet::Automaton::Fits(const UnicodeString& literal) const {
    size_t classes = fChars.size() + 1;
    for (char16_t c : literal)
        if (!std::binary_search(fChars.begin(), fChars.end(), c)) ++classes; // repeats counted: a bound
    // There is at most one state per character plus the start state. For abca in an empty
    // automaton that is 5 states times 5 classes, or 25 entries, although a is counted twice.
    return (fTotalLength + literal.size() + 1) * classes <= kTableBudget;
}

void TRegExLiteralSet::Automaton::Add(int32_t k, const UnicodeString& literal, uint8_t edges) {
    fLiterals.push_back({k, literal, edges});
    fTotalLength += literal.size();
    for (char16_t c : literal) {
        auto at = std::lower_bound(fChars.begin(), fChars.end(), c);
        if (at == fChars.end() || *at != c) fChars.insert(at, c);
    }
}

uint32_t TRegExLiteralSet::Automaton::ClassOf(char16_t c) const {
    if (c < 128) return fAscii[c];
    if (fCaseless) return c == kKelvinSign ? fKelvin : c == kLongS ? fLongS : 0;
    auto at = std::lower_bound(fChars.begin(), fChars.end(), c);
    return at != fChars.end() && *at == c ? uint32_t(at - fChars.begin()) + 1 : 0;
}

void TRegExLiteralSet::Automaton::Build(bool caseless) {
    fCaseless = caseless;
    fDelta.clear();
    fOutBegin.clear();
    fOut.clear();
    std::fill(std::begin(fAscii), std::end(fAscii), 0u);
    fKelvin = fLongS = 0;
    fClasses = static_cast<uint32_t>(fChars.size()) + 1;
    fNext.assign(fLiterals.size(), 0);
    if (fLiterals.empty()) return;
    for (size_t i = 0; i < fChars.size(); ++i) {
        const char16_t c = fChars[i];
        const uint32_t cls = static_cast<uint32_t>(i) + 1;
        if (c < 128) fAscii[c] = cls;
        // A capital shares the class of its small letter, so Scan needs no folding step: A (65)
        // gets the class of a (97).
        if (caseless && c >= u'a' && c <= u'z') fAscii[c - 32] = cls;
        if (caseless && c == u'k') fKelvin = cls;
        if (caseless && c == u's') fLongS = cls;
    }
    // The trie of the literals, then the failure links breadth first: a missing transition of a state
    // is its failure state's, and a state ends every literal its failure state ends.
    constexpr uint32_t kNone = UINT32_MAX;
    const uint32_t C = fClasses;
    std::vector<uint32_t> go(C, kNone);
    std::vector<std::vector<uint32_t>> ends(1);
    for (size_t li = 0; li < fLiterals.size(); ++li) {
        uint32_t s = 0;
        for (char16_t c : fLiterals[li].text) {
            const uint32_t cls = ClassOf(c);
            if (go[size_t(s) * C + cls] == kNone) {
                // The new state's number is the count of states so far. With he and she, he takes
                // states 1 and 2 and she takes 3, 4 and 5.
                go[size_t(s) * C + cls] = static_cast<uint32_t>(ends.size());
                ends.emplace_back();
                go.resize(go.size() + C, kNone);
            }
            s = go[size_t(s) * C + cls];
        }
        ends[s].push_back(static_cast<uint32_t>(li));
    }
    const size_t states = ends.size();
    std::vector<uint32_t> fail(states, 0);
    std::deque<uint32_t> queue;
    go[0] = 0; // a character no literal holds leads back to the start
    for (uint32_t c = 1; c < C; ++c) {
        uint32_t& t = go[c];
        if (t == kNone)
            t = 0;
        else
            queue.push_back(t);
    }
    while (!queue.empty()) {
        // A failure state is always nearer the start than s, so in this order its row and its list
        // of endings are already complete. For he and she, state 5 fails to state 2 and thereby
        // also ends he.
        const uint32_t s = queue.front();
        queue.pop_front();
        ends[s].insert(ends[s].end(), ends[fail[s]].begin(), ends[fail[s]].end());
        go[size_t(s) * C] = 0;
        for (uint32_t c = 1; c < C; ++c) {
            uint32_t& t = go[size_t(s) * C + c];
            const uint32_t viaFail = go[size_t(fail[s]) * C + c];
            if (t == kNone) {
                t = viaFail;
            } else {
                fail[t] = viaFail;
                queue.push_back(t);
            }
        }
    }
    fOutBegin.resize(states + 1);
    for (size_t s = 0; s < states; ++s) {
        fOutBegin[s] = static_cast<uint32_t>(fOut.size());
        fOut.insert(fOut.end(), ends[s].begin(), ends[s].end());
    }
    fOutBegin[states] = static_cast<uint32_t>(fOut.size());
    fDelta.resize(go.size());
    for (size_t i = 0; i < go.size(); ++i) {
        const uint32_t t = go[i];
        // With 4 classes, a move to state 5 where a literal ends is stored as 5 * 4 * 2 + 1 = 41;
        // Scan gets row 20 back by a shift and tests the low bit. The table budget keeps these
        // numbers well inside 32 bits.
        fDelta[i] = (t * C) << 1 | (ends[t].empty() ? 0u : 1u);
    }
}

bool TRegExLiteralSet::Automaton::Scan(const char16_t* text, int32_t len, std::vector<TRegExMatch>& out,
                                       IRegExConfirm* confirm) {
    if (fLiterals.empty()) return true;
    std::fill(fNext.begin(), fNext.end(), 0);
    const uint32_t* const delta = fDelta.data();
    const uint32_t* const ascii = fAscii;
    uint32_t row = 0;
    for (int32_t i = 0; i < len; ++i) {
        // Over ASCII text, up to a state where some literal ends, in locals only.
        uint32_t v = 0;
        char16_t c = 0;
        // Leaves with i still on the character that stopped it: one beyond ASCII, for which v is
        // not yet looked up, or one whose transition v ends a literal.
        while (i < len && (c = text[i]) < 128 && !((v = delta[row + ascii[c]]) & 1)) {
            row = v >> 1;
            ++i;
        }
        if (i == len) break;
        if (c >= 128) {
            if (IsSurrogate(c)) return false;
            v = delta[row + ClassOf(c)];
        }
        row = v >> 1;
        if (!(v & 1)) continue;
        const uint32_t s = row / fClasses;
        for (uint32_t o = fOutBegin[s]; o < fOutBegin[s + 1]; ++o) {
            const uint32_t li = fOut[o];
            const int32_t n = static_cast<int32_t>(fLiterals[li].text.size());
            const int32_t p = i + 1 - n;
            if (p < fNext[li]) continue; // overlaps this literal's previous match
            const Literal& lit = fLiterals[li];
            int32_t m = n;
            if (lit.edges != leNone) {
                const EdgeTest t = Edges(text, len, p, n, lit.edges);
                if (t == EdgeTest::Fails) continue;
                if (t == EdgeTest::Unknown) m = confirm ? confirm->MatchAt(lit.k, text, len, p) : 0;
                // A refused occurrence leaves fNext alone, so one that overlaps it can still
                // match. Without a confirm object an Unknown edge counts as refused.
                if (m == 0) continue;
            }
            out.push_back({lit.k, p, m});
            // Looking for aa in aaa, the match at 0 sets this to 2, and the occurrence at 1 is
            // passed over.
            fNext[li] = p + m;
        }
    }
    return true;
}

} // namespace vela
