/*
 * Makes the benchmark's input texts from a seeded random generator, so that equal seeds and sizes
 * give equal bytes on each run. Writer emits C-like source and LanguageWriter emits Pascal, SQL,
 * HTML, text with addresses and quoted mail, both appending to one string and drawing from one
 * Random. The generating loops add whole units until the target size is reached, so a text usually
 * ends a little beyond it. LanguageText keeps its texts in memory, and LanguageFile writes them to
 * disk for programs that need a path. Since each draw moves the shared sequence, adding, dropping
 * or reordering one changes all text after it and makes old figures hard to compare.
 */
#include "Inputs.h"

#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

namespace bench {

// The list is built on the first call and lives until the program ends, so the reference can be
// kept. It also holds library type names such as size_t and uint8_t. The order is not that of
// std::string comparison (char8_t stands before char16_t, const_cast after constinit), so a binary
// search would need a sorted copy.
const std::vector<std::string>& Keywords() {
    static const std::vector<std::string> words = {"alignas",
                                                   "alignof",
                                                   "and",
                                                   "and_eq",
                                                   "asm",
                                                   "auto",
                                                   "bitand",
                                                   "bitor",
                                                   "bool",
                                                   "break",
                                                   "case",
                                                   "catch",
                                                   "char",
                                                   "char8_t",
                                                   "char16_t",
                                                   "char32_t",
                                                   "class",
                                                   "compl",
                                                   "concept",
                                                   "const",
                                                   "consteval",
                                                   "constexpr",
                                                   "constinit",
                                                   "const_cast",
                                                   "continue",
                                                   "co_await",
                                                   "co_return",
                                                   "co_yield",
                                                   "decltype",
                                                   "default",
                                                   "delete",
                                                   "do",
                                                   "double",
                                                   "dynamic_cast",
                                                   "else",
                                                   "enum",
                                                   "explicit",
                                                   "export",
                                                   "extern",
                                                   "false",
                                                   "final",
                                                   "float",
                                                   "for",
                                                   "friend",
                                                   "goto",
                                                   "if",
                                                   "import",
                                                   "inline",
                                                   "int",
                                                   "int8_t",
                                                   "int16_t",
                                                   "int32_t",
                                                   "int64_t",
                                                   "long",
                                                   "module",
                                                   "mutable",
                                                   "namespace",
                                                   "new",
                                                   "noexcept",
                                                   "not",
                                                   "not_eq",
                                                   "nullptr",
                                                   "operator",
                                                   "or",
                                                   "or_eq",
                                                   "override",
                                                   "private",
                                                   "protected",
                                                   "public",
                                                   "register",
                                                   "reinterpret_cast",
                                                   "requires",
                                                   "return",
                                                   "short",
                                                   "signed",
                                                   "size_t",
                                                   "sizeof",
                                                   "static",
                                                   "static_assert",
                                                   "static_cast",
                                                   "struct",
                                                   "switch",
                                                   "template",
                                                   "this",
                                                   "thread_local",
                                                   "throw",
                                                   "true",
                                                   "try",
                                                   "typedef",
                                                   "typeid",
                                                   "typename",
                                                   "uint8_t",
                                                   "uint16_t",
                                                   "uint32_t",
                                                   "uint64_t",
                                                   "union",
                                                   "unsigned",
                                                   "using",
                                                   "virtual",
                                                   "void",
                                                   "volatile",
                                                   "wchar_t",
                                                   "while",
                                                   "xor",
                                                   "xor_eq"};
    return words;
}

namespace {

// xorshift64*: small, fast and the same everywhere.
class Random {
public:
    // A zero state would stay zero through every shift and XOR, and Next would answer 0 for ever,
    // so seed 0 is replaced by a fixed nonzero one.
    explicit Random(uint64_t seed) : fState(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    // The state moves by the three XOR steps alone; the multiplication only mixes the returned
    // number and is not stored. Unsigned overflow wraps by definition, so the sequence does not
    // depend on the machine.
    uint64_t Next() {
        fState ^= fState >> 12;
        fState ^= fState << 25;
        fState ^= fState >> 27;
        return fState * 0x2545F4914F6CDD1Dull;
    }
    // 0 .. n-1
    size_t Below(size_t n) { return static_cast<size_t>((Next() >> 33) % n); }
    // Below(100) gives 0 to 99, so 0 percent is never true, 100 always is, and 30 is true for the
    // values 0 to 29. One number is drawn whatever the percentage.
    bool Chance(int percent) { return Below(100) < static_cast<size_t>(percent); }

private:
    // Not zero after construction, and it stays so because each XOR step can be undone and
    // therefore maps only zero to zero.
    uint64_t fState;
};

// Each entry must start with a lowercase ASCII letter, because LanguageWriter::Name makes the
// capital by arithmetic on the first character.
const char* const kSyllables[] = {"ba",  "co",  "da",  "fi",  "ge",  "ha",  "ki",   "lo",
                                  "mu",  "na",  "pe",  "qui", "ra",  "si",  "tu",   "vo",
                                  "wa",  "xe",  "yo",  "zu",  "len", "buf", "ptr",  "idx",
                                  "pos", "max", "min", "cnt", "str", "par", "line", "text"};
const char* const kTypes[] = {"int",  "char",     "long",    "double",  "size_t",
                              "bool", "unsigned", "int32_t", "uint8_t", "float"};
// These words are put unescaped into string literals, comments and markup of all the languages, so
// an entry must not hold a quote, an angle bracket, an ampersand or anything that closes a
// comment.
const char* const kWords[] = {"the",   "text",      "of",     "each",    "line",  "is",    "kept",
                              "in",    "a",         "buffer", "and",     "moved", "when",  "it",
                              "grows", "so",        "that",   "offsets", "stay",  "valid", "for",
                              "every", "paragraph", "after",  "an",      "edit",  "here"};
const char* const kOps[] = {" + ", " - ", " * ", " / ", " % ", " & ", " | ", " ^ ", " << ", " >> "};
const char* const kCmp[] = {" < ", " > ", " <= ", " >= ", " == ", " != "};

// Taking the array by reference lets the compiler supply N, so a table can grow without a count to
// keep in step. A longer table still changes the generated texts, since the same draw then picks
// another entry.
template <size_t N> const char* Pick(Random& r, const char* const (&a)[N]) {
    return a[r.Below(N)];
}

class Writer {
public:
    // Only references are kept: the string and the generator must outlive the writer, and other
    // code may append to the same string between calls.
    Writer(std::string& out, Random& r) : fOut(out), fR(r) {}

    // Joins two to four syllables with underscores and in 30 percent of cases adds a number from 0
    // to 99, as in ba_len_pos42. With these syllables the result never equals an entry of
    // Keywords(), so a highlighter should not take a name for a keyword.
    void Ident() {
        int n = 2 + static_cast<int>(fR.Below(3));
        for (int i = 0; i < n; ++i) {
            if (i) fOut += '_';
            fOut += Pick(fR, kSyllables);
        }
        if (fR.Chance(30)) fOut += std::to_string(fR.Below(100));
    }
    // One number in five is hexadecimal with exactly four digits, such as 0x00F3; the others are
    // decimal from 0 to 9999 without leading zeros.
    void Number() {
        if (fR.Chance(20)) {
            fOut += "0x";
            const char* hex = "0123456789ABCDEF";
            for (int i = 0; i < 4; ++i) fOut += hex[fR.Below(16)];
        } else {
            fOut += std::to_string(fR.Below(10000));
        }
    }
    // Puts single blanks between the words and none at the ends, so callers add their own spacing.
    // A count of 0 writes nothing.
    void Words(int n) {
        for (int i = 0; i < n; ++i) {
            if (i) fOut += ' ';
            fOut += Pick(fR, kWords);
        }
    }
    void String(int words) {
        fOut += '"';
        Words(words);
        // Writes a backslash and the letter n, the escape as seen in source code, not a line
        // break. The literal therefore stays on one line.
        if (fR.Chance(20)) fOut += "\\n";
        fOut += '"';
    }
    // Of six equal chances, number, character literal and subscript take one each and a plain name
    // takes three. The subscript holds a name rather than another operand, so there is no
    // recursion and the length stays bounded.
    void Operand() {
        switch (fR.Below(6)) {
        case 0:
            Number();
            break;
        case 1:
            fOut += '\'';
            fOut += static_cast<char>('a' + fR.Below(26));
            fOut += '\'';
            break;
        case 2:
            Ident();
            fOut += '[';
            Ident();
            fOut += ']';
            break;
        default:
            Ident();
            break;
        }
    }
    // Writes terms operands with terms - 1 operators between them, and one operand even when terms
    // is 0. The names come straight from the generator and are not tied to earlier declarations:
    // the result has the look of source but is not meant to compile.
    void Expression(int terms) {
        Operand();
        for (int i = 1; i < terms; ++i) {
            fOut += Pick(fR, kOps);
            Operand();
        }
    }
    void Indent(int depth) { fOut.append(static_cast<size_t>(depth) * 4, ' '); }

    // Writes exactly one line, indentation and line break included. Cases 0 to 5 have one chance
    // in twelve each, and the declaration in the default branch takes the remaining half.
    void Statement(int depth) {
        Indent(depth);
        switch (fR.Below(12)) {
        case 0:
            // The comment runs to the end of the line, so nothing may be appended after it but the
            // line break below the switch.
            fOut += "// ";
            Words(8 + static_cast<int>(fR.Below(10)));
            break;
        case 1:
            fOut += "return static_cast<int>(";
            Expression(2 + static_cast<int>(fR.Below(4)));
            fOut += ')';
            fOut += ';';
            break;
        case 2:
            Ident();
            fOut += '(';
            String(3 + static_cast<int>(fR.Below(6)));
            fOut += ", ";
            Expression(2 + static_cast<int>(fR.Below(3)));
            fOut += ");";
            break;
        case 3:
            fOut += "if (";
            Operand();
            fOut += Pick(fR, kCmp);
            Operand();
            fOut += " && ";
            Operand();
            fOut += ") continue;";
            break;
        case 4:
            fOut += "static const char* ";
            Ident();
            fOut += " = ";
            String(3 + static_cast<int>(fR.Below(6)));
            fOut += ';';
            break;
        case 5:
            fOut += "for (int i = 0; i < ";
            Ident();
            fOut += "; ++i) ";
            Ident();
            fOut += " += ";
            Expression(2);
            fOut += ';';
            break;
        default:
            fOut += Pick(fR, kTypes);
            fOut += ' ';
            Ident();
            fOut += " = ";
            Expression(2 + static_cast<int>(fR.Below(5)));
            fOut += ';';
            // Puts a block comment that opens and closes on the same line after 45 percent of the
            // declarations, so comment and code share a line.
            if (fR.Chance(45)) {
                fOut += " /* ";
                Words(2 + static_cast<int>(fR.Below(4)));
                fOut += " */";
            }
            break;
        }
        fOut += '\n';
    }

    // A line too long for 800 pixels: a long initialiser or a long message.
    void LongLine(int depth) {
        Indent(depth);
        if (fR.Chance(50)) {
            fOut += "const int ";
            Ident();
            fOut += "[] = {";
            // Gives 30 to 89 numbers. Most have four digits, so with the separators even the
            // shortest list usually takes about 180 characters.
            int n = 30 + static_cast<int>(fR.Below(60));
            for (int i = 0; i < n; ++i) {
                if (i) fOut += ", ";
                Number();
            }
            fOut += "};\n";
        } else {
            fOut += "report(";
            String(25 + static_cast<int>(fR.Below(40)));
            fOut += ");\n";
        }
    }

    // The opening line is followed by zero to three middle lines and a closing line of its own.
    // Even the shortest comment thus spans two lines, and a highlighter has to carry its state
    // over a line break.
    void BlockComment() {
        fOut += "/* ";
        Words(4 + static_cast<int>(fR.Below(6)));
        fOut += '\n';
        int n = static_cast<int>(fR.Below(4));
        for (int i = 0; i < n; ++i) {
            fOut += " * ";
            Words(9 + static_cast<int>(fR.Below(8)));
            fOut += '\n';
        }
        fOut += " */\n";
    }

    // The header starts in the first column and ends its line with an opening brace, while the
    // body is indented and the closing brace stands alone. MiddleFunctionLine finds functions by
    // just this layout, so a change here must be matched there.
    void Function() {
        if (fR.Chance(60)) BlockComment();
        fOut += fR.Chance(50) ? "static " : "";
        fOut += Pick(fR, kTypes);
        fOut += ' ';
        Ident();
        fOut += "(const char* ";
        Ident();
        fOut += ", ";
        fOut += Pick(fR, kTypes);
        fOut += ' ';
        Ident();
        fOut += ") {\n";
        int n = 4 + static_cast<int>(fR.Below(16));
        for (int i = 0; i < n; ++i) {
            // The second chance is drawn only when the first fails: 3 percent of the entries are
            // long lines, 15 percent of the other 97 (about 14.5) are loops, and the rest are
            // single statements.
            if (fR.Chance(3)) {
                LongLine(1);
            } else if (fR.Chance(15)) {
                Indent(1);
                fOut += "while (";
                Operand();
                fOut += Pick(fR, kCmp);
                Operand();
                fOut += ") {\n";
                int m = 2 + static_cast<int>(fR.Below(4));
                // The loop body takes only single statements at depth 2, so blocks nest no deeper
                // than a loop within a function.
                for (int j = 0; j < m; ++j) Statement(2);
                Indent(1);
                fOut += "}\n";
            } else {
                Statement(1);
            }
        }
        fOut += "}\n\n";
    }

private:
    std::string& fOut;
    Random& fR;
};

} // namespace

// Appends whole functions until the target is reached; a target of 0 gives an empty string. The
// target does not influence the draws, so with one seed a shorter text is the beginning of a
// longer one.
std::string GenerateCSource(size_t targetBytes, uint64_t seed) {
    std::string out;
    // The extra 4096 bytes leave room for the last function to pass the target without the string
    // being copied to a larger block. It is a saving, not a limit: a longer function makes the
    // string grow.
    out.reserve(targetBytes + 4096);
    Random r(seed);
    Writer w(out, r);
    while (out.size() < targetBytes) w.Function();
    return out;
}

// Counts line breaks, so a last line without one is not counted. The generated texts end with a
// break, and there the figure is the number of lines.
int64_t CountLines(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

// Answers the zero-based line of the first function header that starts after the middle of the
// text, or -1 when none follows. Ten letters, a break, "int f {" and a break make 19 bytes: the
// search from byte 9 finds the break at 10, no break lies before it, and the next line is a
// header, so the answer is 1.
int64_t MiddleFunctionLine(const std::string& text) {
    size_t at = text.find('\n', text.size() / 2);
    // Counts the breaks before the one at position at, which is the index of the line that this
    // break ends. The loop adds one before it looks at the next line.
    int64_t line = std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
    while (at != std::string::npos && at + 1 < text.size()) {
        const size_t start = at + 1, end = text.find('\n', start);
        ++line;
        if (end == std::string::npos) break;
        // The test for an empty line comes first, because it keeps text[end - 1] within the line.
        // A blank in the first column rules out bodies and the inner lines of comments, a slash
        // rules out comment openings, and a closing brace rules out the ends of functions.
        if (end > start && text[start] != ' ' && text[start] != '/' && text[start] != '}' &&
            text[end - 1] == '{')
            return line;
        at = end;
    }
    return -1;
}

namespace {

// The other languages' inputs: small grammars over the same syllables and words as the C-like source.
class LanguageWriter {
public:
    // The inner Writer gets the same string and generator, so words written through it land in
    // place and draw from the one sequence.
    LanguageWriter(std::string& out, Random& r) : fOut(out), fR(r), fW(out, r) {}

    // Joins one to three syllables, each with a capital, as in BaLen. There is no separator, so
    // the capitals alone mark the parts.
    void Name() {
        const int n = 1 + static_cast<int>(fR.Below(3));
        for (int i = 0; i < n; ++i) {
            std::string part = Pick(fR, kSyllables);
            part[0] = static_cast<char>(part[0] - 'a' + 'A');
            fOut += part;
        }
    }
    void Words(int n) { fW.Words(n); }

    void PascalRoutine() {
        static const char* const types[] = {"Integer", "string", "Boolean", "Double", "Cardinal", "Char"};
        if (fR.Chance(50)) {
            fOut += "{ ";
            Words(5 + static_cast<int>(fR.Below(8)));
            fOut += " }\n";
        }
        // Decided once and used three times: for the keyword, for the result type after the
        // parameters and for the assignment to Result before the end. The three must agree for the
        // routine to be well formed.
        const bool function = fR.Chance(50);
        fOut += function ? "function T" : "procedure T";
        Name();
        fOut += '.';
        Name();
        fOut += "(const A";
        Name();
        fOut += std::string(": ") + Pick(fR, types) + "; var B";
        Name();
        fOut += std::string(": ") + Pick(fR, types) + ")";
        if (function) fOut += std::string(": ") + Pick(fR, types);
        fOut += ";\nvar\n  I, N: Integer;\n  S: string;\nbegin\n";
        const int n = 3 + static_cast<int>(fR.Below(10));
        for (int i = 0; i < n; ++i) {
            fOut += "  ";
            switch (fR.Below(7)) {
            case 0:
                fOut += "// ";
                Words(6 + static_cast<int>(fR.Below(8)));
                break;
            case 1:
                fOut += "S := '";
                Words(3 + static_cast<int>(fR.Below(6)));
                fOut += "' + IntToStr(" + std::to_string(fR.Below(1000)) + ");";
                break;
            case 2:
                // This entry takes two lines of output. The divisor runs from 2 to 10, so it is
                // never zero.
                fOut += "for I := 0 to N - 1 do\n    if (I mod " + std::to_string(2 + fR.Below(9)) +
                        " = 0) and not Assigned(F";
                Name();
                fOut += ") then Inc(N);";
                break;
            case 3:
                fOut += "(* ";
                Words(3 + static_cast<int>(fR.Below(5)));
                fOut += " *)";
                break;
            case 4:
                // Compiler directives use the same braces as comments and differ only by the
                // dollar sign, so this line makes a highlighter tell the two apart.
                fOut += "{$IFDEF DEBUG} WriteLn('";
                Words(2);
                fOut += "'); {$ENDIF}";
                break;
            default:
                // The dollar sign starts a hexadecimal number in Pascal. Only decimal digits from
                // 1000 to 9999 follow it, which are valid there too.
                fOut += "N := N * " + std::to_string(fR.Below(100)) + " + $" +
                        std::to_string(1000 + fR.Below(9000)) + " div Length(S);";
                break;
            }
            fOut += '\n';
        }
        if (function) fOut += "  Result := N;\n";
        fOut += "end;\n\n";
    }

    // Five equally likely kinds: a line comment, a block comment over two lines, an insert, an
    // update and a query over six lines. Each ends with a line break, so the next one starts in
    // the first column.
    void SqlStatement() {
        switch (fR.Below(5)) {
        case 0:
            fOut += "-- ";
            Words(6 + static_cast<int>(fR.Below(8)));
            fOut += '\n';
            break;
        case 1:
            fOut += "/* ";
            Words(4 + static_cast<int>(fR.Below(6)));
            fOut += "\n   ";
            Words(6);
            fOut += " */\n";
            break;
        case 2:
            fOut += "INSERT INTO ";
            Name();
            fOut += " (id, name, total) VALUES (" + std::to_string(fR.Below(100000)) + ", '";
            Words(3);
            fOut += "', " + std::to_string(fR.Below(1000)) + "." + std::to_string(fR.Below(100)) + ");\n";
            break;
        case 3:
            fOut += "UPDATE ";
            Name();
            fOut += " SET total = total + " + std::to_string(fR.Below(50)) + " WHERE name LIKE '";
            Words(1);
            // The lower bound is 0 to 499 and the upper 500 to 999, so the range is never
            // reversed.
            fOut += "%' AND id BETWEEN " + std::to_string(fR.Below(500)) + " AND " +
                    std::to_string(500 + fR.Below(500)) + ";\n";
            break;
        default:
            fOut += "SELECT a.id, a.name, SUM(b.total) AS \"sum of ";
            Words(1);
            fOut += "\"\n  FROM ";
            Name();
            fOut += " a\n  LEFT OUTER JOIN ";
            Name();
            fOut += " b ON b.id = a.id\n  WHERE a.total > " + std::to_string(fR.Below(1000)) +
                    " AND b.name IS NOT NULL\n  GROUP BY a.id, a.name\n  ORDER BY 3 DESC;\n";
            break;
        }
    }

    void HtmlBlock() {
        static const char* const tags[] = {"p", "div", "span", "li", "td", "em", "strong", "h2"};
        // Drawn before the kind is chosen, even for the comment, link and image that do not use
        // it. Moving it into the default branch would shift all later draws.
        const char* tag = Pick(fR, tags);
        switch (fR.Below(6)) {
        case 0:
            fOut += "<!-- ";
            Words(5 + static_cast<int>(fR.Below(6)));
            fOut += " -->\n";
            break;
        case 1:
            fOut += "<a href=\"http://www.example.com/";
            fOut += Pick(fR, kSyllables);
            fOut += ".html\" title=\"";
            Words(2);
            fOut += "\">";
            Words(3);
            fOut += "</a><br>\n";
            break;
        case 2:
            fOut += "<img src=\"images/";
            fOut += Pick(fR, kSyllables);
            fOut += ".png\" width=\"" + std::to_string(16 + fR.Below(600)) + "\" alt=\"";
            Words(2);
            fOut += "\">\n";
            break;
        default:
            // Half of the blocks come here. The same tag opens and closes the element, so the
            // elements stay balanced.
            fOut += std::string("<") + tag + " class=\"" + Pick(fR, kSyllables) + "\">";
            Words(4 + static_cast<int>(fR.Below(10)));
            if (fR.Chance(30)) fOut += " &amp; ";
            Words(2);
            fOut += std::string("</") + tag + ">\n";
            break;
        }
    }

    void UrlLine() {
        Words(3 + static_cast<int>(fR.Below(6)));
        switch (fR.Below(5)) {
        case 0:
            fOut += " http://www.";
            fOut += Pick(fR, kSyllables);
            fOut += ".com/";
            fOut += Pick(fR, kWords);
            fOut += "/index.html";
            break;
        case 1:
            fOut += " mailto:";
            fOut += Pick(fR, kSyllables);
            fOut += "@example.org";
            break;
        case 2:
            fOut += " ftp://ftp.";
            fOut += Pick(fR, kSyllables);
            fOut += ".net/pub/";
            fOut += Pick(fR, kWords);
            break;
        case 3:
            fOut += " news:comp.lang.";
            fOut += Pick(fR, kSyllables);
            break;
        default:
            fOut += " www.";
            fOut += Pick(fR, kSyllables);
            fOut += ".org";
            break;
        }
        // The blank ends the address, so the full stop below follows a plain word and cannot be
        // taken for part of it.
        fOut += ' ';
        Words(2 + static_cast<int>(fR.Below(6)));
        fOut += ".\n";
    }

    // Two header lines and an empty line come first, then 4 to 19 body lines, each with its own
    // quoting depth from 0 to 5. A last empty line parts the message from the next.
    void EmailMessage() {
        fOut += "From: ";
        fOut += Pick(fR, kSyllables);
        fOut += "@example.org\nSubject: Re: ";
        Words(4);
        fOut += "\n\n";
        const int n = 4 + static_cast<int>(fR.Below(16));
        for (int i = 0; i < n; ++i) {
            const int depth = static_cast<int>(fR.Below(6));
            // The mark is drawn anew for each level, so one line can mix both kinds, as in "> | >
            // ".
            for (int d = 0; d < depth; ++d) fOut += fR.Chance(80) ? "> " : "| ";
            Words(6 + static_cast<int>(fR.Below(10)));
            fOut += '\n';
        }
        fOut += "\n";
    }

private:
    std::string& fOut;
    Random& fR;
    Writer fW;
};

} // namespace

std::string GenerateLanguage(Language language, size_t targetBytes, uint64_t seed) {
    // Regular expressions are run over the C-like source, so both languages share one text for the
    // same size and seed.
    if (language == Language::Cpp || language == Language::RegEx) return GenerateCSource(targetBytes, seed);
    std::string out;
    out.reserve(targetBytes + 4096);
    Random r(seed);
    LanguageWriter w(out, r);
    if (language == Language::Pascal)
        out += "unit Generated;\n\ninterface\n\nuses SysUtils, Classes;\n\nimplementation\n\n";
    if (language == Language::Html)
        out += "<!DOCTYPE html>\n<html>\n<head><title>Generated</title></head>\n<body>\n";
    // The opening lines written above count towards the target, but the closing lines below are
    // added after it has been reached.
    while (out.size() < targetBytes) {
        switch (language) {
        case Language::Pascal:
            w.PascalRoutine();
            break;
        case Language::Sql:
            w.SqlStatement();
            break;
        case Language::Html:
            w.HtmlBlock();
            break;
        case Language::Url:
            w.UrlLine();
            break;
        // Takes each language without a case of its own, so a new one gets mail messages until it
        // has a branch here.
        default:
            w.EmailMessage();
            break;
        }
    }
    if (language == Language::Pascal) out += "end.\n";
    if (language == Language::Html) out += "</body>\n</html>\n";
    return out;
}

namespace {
// The same value that MakeInputs passes for its source text; the two are separate literals and
// have to be changed together to stay equal.
constexpr uint64_t kSourceSeed = 0x5EED0002;
}

const std::string& LanguageText(Language language, double scale) {
    // Texts stay here until the program ends, and a std::map does not move its entries on
    // insertion, so references given out earlier remain valid. The map has no lock, so calls must
    // not overlap on two threads.
    static std::map<std::pair<Language, double>, std::string> made;
    // Both languages that read C-like source use one key, which saves making and keeping a second
    // copy. Scales are compared exactly, so a slightly different scale makes a new text.
    auto key = std::make_pair(language == Language::RegEx ? Language::Cpp : language, scale);
    auto it = made.find(key);
    // A scale of 0.5 asks for 5,000,000 bytes. The language's numeric value goes into the seed, so
    // reordering the enum would change the texts.
    if (it == made.end())
        it = made.emplace(key, GenerateLanguage(key.first, static_cast<size_t>(10e6 * scale),
                                                kSourceSeed + 0x100 * static_cast<uint64_t>(key.first)))
                 .first;
    return it->second;
}

std::string LanguageFile(Language language, double scale, const std::string& dir) {
    // Indexed by the numeric value of the language, so the order must follow the enum and a new
    // language needs an entry. The first two share an extension and therefore one file.
    static const char* const extensions[] = {"c", "c", "pas", "sql", "html", "txt", "eml"};
    const std::string path = dir + "/language." + extensions[static_cast<int>(language)];
    std::ifstream exists(path);
    // A file already present is returned unread. Its name does not tell the scale, so a folder
    // should serve one scale only.
    if (exists.good()) return path;
    const std::string& text = LanguageText(language, scale);
    // Binary mode keeps the line breaks as single bytes, so the file has the same bytes as the
    // text in memory.
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    // A failed open is caught here as well, since writing to such a stream leaves it in the failed
    // state.
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

// A scale of 0.01 asks for 1,000,000 bytes of text and 100,000 of source. The seeds differ because
// with a common one the source would merely repeat the beginning of the text. The lines are
// counted here once, as each count walks the whole string.
Inputs MakeInputs(double scale) {
    Inputs in;
    in.text = GenerateCSource(static_cast<size_t>(100e6 * scale), 0x5EED0001);
    in.textLines = CountLines(in.text);
    in.source = GenerateCSource(static_cast<size_t>(10e6 * scale), 0x5EED0002);
    in.sourceLines = CountLines(in.source);
    return in;
}

} // namespace bench
