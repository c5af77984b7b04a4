#include "Inputs.h"

#include <algorithm>

namespace bench {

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
    explicit Random(uint64_t seed) : fState(seed ? seed : 0x9E3779B97F4A7C15ull) {}
    uint64_t Next() {
        fState ^= fState >> 12;
        fState ^= fState << 25;
        fState ^= fState >> 27;
        return fState * 0x2545F4914F6CDD1Dull;
    }
    // 0 .. n-1
    size_t Below(size_t n) { return static_cast<size_t>((Next() >> 33) % n); }
    bool Chance(int percent) { return Below(100) < static_cast<size_t>(percent); }

private:
    uint64_t fState;
};

const char* const kSyllables[] = {"ba",  "co",  "da",  "fi",  "ge",  "ha",  "ki",   "lo",
                                  "mu",  "na",  "pe",  "qui", "ra",  "si",  "tu",   "vo",
                                  "wa",  "xe",  "yo",  "zu",  "len", "buf", "ptr",  "idx",
                                  "pos", "max", "min", "cnt", "str", "par", "line", "text"};
const char* const kTypes[] = {"int",  "char",     "long",    "double",  "size_t",
                              "bool", "unsigned", "int32_t", "uint8_t", "float"};
const char* const kWords[] = {"the",   "text",      "of",     "each",    "line",  "is",    "kept",
                              "in",    "a",         "buffer", "and",     "moved", "when",  "it",
                              "grows", "so",        "that",   "offsets", "stay",  "valid", "for",
                              "every", "paragraph", "after",  "an",      "edit",  "here"};
const char* const kOps[] = {" + ", " - ", " * ", " / ", " % ", " & ", " | ", " ^ ", " << ", " >> "};
const char* const kCmp[] = {" < ", " > ", " <= ", " >= ", " == ", " != "};

template <size_t N> const char* Pick(Random& r, const char* const (&a)[N]) {
    return a[r.Below(N)];
}

class Writer {
public:
    Writer(std::string& out, Random& r) : fOut(out), fR(r) {}

    void Ident() {
        int n = 2 + static_cast<int>(fR.Below(3));
        for (int i = 0; i < n; ++i) {
            if (i) fOut += '_';
            fOut += Pick(fR, kSyllables);
        }
        if (fR.Chance(30)) fOut += std::to_string(fR.Below(100));
    }
    void Number() {
        if (fR.Chance(20)) {
            fOut += "0x";
            const char* hex = "0123456789ABCDEF";
            for (int i = 0; i < 4; ++i) fOut += hex[fR.Below(16)];
        } else {
            fOut += std::to_string(fR.Below(10000));
        }
    }
    void Words(int n) {
        for (int i = 0; i < n; ++i) {
            if (i) fOut += ' ';
            fOut += Pick(fR, kWords);
        }
    }
    void String(int words) {
        fOut += '"';
        Words(words);
        if (fR.Chance(20)) fOut += "\\n";
        fOut += '"';
    }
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
    void Expression(int terms) {
        Operand();
        for (int i = 1; i < terms; ++i) {
            fOut += Pick(fR, kOps);
            Operand();
        }
    }
    void Indent(int depth) { fOut.append(static_cast<size_t>(depth) * 4, ' '); }

    void Statement(int depth) {
        Indent(depth);
        switch (fR.Below(12)) {
        case 0:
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

std::string GenerateCSource(size_t targetBytes, uint64_t seed) {
    std::string out;
    out.reserve(targetBytes + 4096);
    Random r(seed);
    Writer w(out, r);
    while (out.size() < targetBytes) w.Function();
    return out;
}

int64_t CountLines(const std::string& text) {
    return std::count(text.begin(), text.end(), '\n');
}

Inputs MakeInputs(double scale) {
    Inputs in;
    in.text = GenerateCSource(static_cast<size_t>(100e6 * scale), 0x5EED0001);
    in.textLines = CountLines(in.text);
    in.source = GenerateCSource(static_cast<size_t>(10e6 * scale), 0x5EED0002);
    in.sourceLines = CountLines(in.source);
    return in;
}

} // namespace bench
