// Writes the seed corpora of the fuzz targets (tests/fuzz/corpus/<target>/) from small fixtures like
// the tests': run once from the source root after changing a loader's format, and commit the result.
#include "FuzzSupport.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/dialogs/KeyListFiles.h"
#include "VelaMemo/highlighters/CPPHilit.h"
#include "VelaMemo/highlighters/ExtHilit.h"
#include "VelaMemo/highlighters/OOPHilit.h"
#include "VelaMemo/highlighters/SQLHilit.h"
#include "VelaMemo/toolkit/graphics/ImageCodecs.h"
#include "VelaMemo/toolkit/rtl/Filer.h"
#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <filesystem>
#include <fstream>

using namespace vela;

namespace {

// The path is relative and resolves against the current directory, so a run from elsewhere creates
// a separate tree there.
const std::filesystem::path root = "tests/fuzz/corpus";

// Creates the target's directory when it is absent and truncates a seed of the same name. Seeds
// that are no longer written here stay on disk until they are deleted by hand.
void Seed(const char* target, const char* name, const std::string& bytes) {
    std::filesystem::create_directories(root / target);
    std::ofstream(root / target / name, std::ios::binary) << bytes;
}

// Copies the whole stream from its start whatever its position is, so callers need not rewind
// after writing. The explicit size keeps NUL bytes.
std::string Bytes(tk::TMemoryStream& s) {
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

// Gives two bytes per code unit in the machine's byte order and without a byte order mark: on a
// little-endian machine "ab" becomes 61 00 62 00.
std::string Utf16(const std::u16string& s) {
    return std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}

template <class List> std::string StreamForm(const List& list) {
    tk::TMemoryStream s;
    {
        // The inner block ends the writer's life before the stream is read, so whatever its
        // destructor still writes out is part of the result.
        tk::TWriter w(s);
        list.WriteData(w);
    }
    return Bytes(s);
}

// Gives a memo two start-stop keys and two keywords, one pair with an empty stop text and several
// negative numbers. The key-list streams and the component stream both use it, so they carry the
// same keys.
void Language(TVelaMemo& m) {
    m.StartStopKeys()->AddStartStopKey(u"/*", u"*/", 0, 2, 'C', 0, clKeyNone, 0x808080, false);
    m.StartStopKeys()->AddStartStopKey(u"//", u"", WordOpt(woWholeWordsOnly), 0, 'L', -21, 255, -1, true);
    m.Keywords()->AddKeyWord(u"for", WordOpt(woWholeWordsOnly), 1, 'K', 0, clKeyNone, 0xFF);
    m.Keywords()->AddKeyWord(u"sys", WordOpt(woFirstParWord), 15, -70000, -12, -16777211, 0);
}

// A text as the edit alphabet's bytes (TFuzzInput::Text): its length, then each character's index.
std::string Encoded(const std::u16string& text) {
    // The order must match the alphabet the fuzz targets decode with, as only indexes are written.
    // The text "ab x" becomes 04 00 01 02 03: its length, then four indexes.
    static const std::u16string alphabet = u"ab x\r\n\t\x01\x02\x03\x04\x15\x05yz(){}/*'\"0 ";
    // The length goes into one byte, so a text may have at most 255 units.
    std::string out(1, static_cast<char>(text.size()));
    // The first match counts, so a space is written as 2 although the alphabet ends with another
    // one at 24. A character outside the alphabet would become the byte FF.
    for (char16_t c : text) out.push_back(static_cast<char>(alphabet.find(c)));
    return out;
}

// The bytes of a component stream that follow the name of its property "ModFormats".
std::string AfterModFormats(tk::TComponent& c) {
    tk::TMemoryStream s;
    tk::WriteComponent(s, &c);
    const std::string bytes = Bytes(s);
    // The search is bytewise and takes the first occurrence. The 10 added below is the length of
    // the name itself, so the result starts right at the property's value; a stream without the
    // name gives an empty string.
    const size_t at = bytes.find("ModFormats");
    return at == std::string::npos ? std::string() : bytes.substr(at + 10);
}

std::string UndoStream(TVelaMemo& m) {
    tk::TMemoryStream s;
    m.SaveUndo(s);
    return Bytes(s);
}

} // namespace

int main() {
    fuzz::Init();
    // Text streams: flags byte, break-style byte, then the bytes.
    Seed("fuzz_text_stream", "crlf_8bit", std::string("\x01\x00", 2) + "first line\r\nsecond\r\n\r\nlast");
    Seed("fuzz_text_stream", "lf_cr_mixed", std::string("\x21\x03", 2) + "a\nb\rc\n\rd\r\n");
    // The lengths 2 and 12 are given because both literals contain NUL bytes: taken as C strings,
    // the setup would end after 0x19 and the text after its first x.
    Seed("fuzz_text_stream", "nul_trailing",
         std::string("\x19\x00", 2) + std::string("x\0y  \t\r\nz \r\n", 12));
    // The literals are split after an escape where a letter from a to f follows: in one piece, the
    // c and d would be read as further hexadecimal digits of the code 02.
    Seed("fuzz_text_stream", "codes_16bit",
         std::string("\x44\x00", 2) + Utf16(u"ab\x02"
                                            u"cd\x02 e\x01\x01\r\n\x15"
                                            u"f\x15"));
    Seed("fuzz_text_stream", "utf16_breaks", std::string("\x20\x01", 2) + Utf16(u"caf\u00E9\n\u4E2D\r\r\n"));

    // String-list views: flags byte (encoding, view, mark, stripping), then the file.
    const std::string bom8 = "\xEF\xBB\xBF", bom16 = "\xFF\xFE", bomBE = "\xFE\xFF";
    Seed("fuzz_strings_view", "utf8_bom", std::string("\x00", 1) + bom8 + "caf\xC3\xA9\r\nx");
    // The eight bytes are four little-endian units: a, U+00E9, CR and LF.
    Seed("fuzz_strings_view", "utf16_bom",
         std::string("\x40", 1) + bom16 + std::string("a\0\xE9\0\r\0\n\0", 8));
    // Here the high byte comes first, so the NUL precedes each letter.
    Seed("fuzz_strings_view", "utf16be", std::string("\x03", 1) + bomBE + std::string("\0a\0b", 4));
    Seed("fuzz_strings_view", "ascii_lines", std::string("\x24", 1) + "a\xE9\r\nline two\nthree");
    Seed("fuzz_strings_view", "codes_latin1",
         std::string("\x96", 1) + "\x02"
                                  "b\x02 \xFF\r\n");

    // Key lists: form byte (bit 0 ini, bit 1 start-stop keys), then the form.
    Seed("fuzz_key_lists", "keywords_ini",
         std::string("\x01", 1) +
             "begin=3,1,100,0,536870911,16711680,0,0,\r\n=eq=0,0,1,0,0,0,2,-1,\r\nbad line\r\n");
    // The form byte 3 sets both bits, ini form and start-stop keys. Each name holds the start and
    // stop texts around a bar; in the second one the start is a quote and the stop is empty.
    Seed("fuzz_key_lists", "startstop_ini",
         std::string("\x03", 1) +
             "/*|*/=0,2,67,0,536870911,8421504,0,0,0,\r\n\"|\"=0,0,83,0,65535,536870911,12,3,4,\r\n");
    {
        TVelaMemo m;
        Language(m);
        // The form byte 0 means keywords in stream form, and 2 on the next line start-stop keys in
        // stream form.
        Seed("fuzz_key_lists", "keywords_stream", std::string("\x00", 1) + StreamForm(*m.Keywords()));
        Seed("fuzz_key_lists", "startstop_stream", std::string("\x02", 1) + StreamForm(*m.StartStopKeys()));
    }

    // Component streams: a control with its text, properties and key lists, read new or into one.
    {
        TVelaMemo m;
        m.SetName(u"Memo1");
        // Static format is set while the memo is still empty. Set after the text, it would send
        // the text through a save and a load, as SetStaticFormat does for a memo with characters.
        m.SetStaticFormat(true);
        m.SetText(u"\r\nab\x02"
                  u"c\x02 for /* x */");
        m.SetTabStops(4);
        Language(m);
        tk::TMemoryStream s;
        tk::WriteComponent(s, &m);
        Seed("fuzz_component", "memo_new", std::string("\x00", 1) + Bytes(s));
        TVelaMemo plain;
        plain.SetName(u"Memo2");
        plain.SetWordWrap(false);
        plain.SetText(u"one\r\ntwo");
        tk::TMemoryStream p;
        tk::WriteComponent(p, &plain);
        Seed("fuzz_component", "memo_into", std::string("\x01", 1) + Bytes(p));
        m.Finalize();
        plain.Finalize();
    }

    // Transfer strings: flags, text length and characters, range, then the string.
    {
        TVelaMemo m;
        m.SetText(u"hello world");
        // Only the first five characters, "hello", get the style. The range from 6 to 11 below
        // therefore lies outside it, while the one from 2 to 8 crosses its end.
        m.SetDynStyle(0, 5, 1, false, 7, 0, tk::clNone, 0xFF, false);
        // Flags 0, text length 5 and the five character bytes 00 01 0E 02 00; the remaining bytes
        // belong to the range. The collapsible seed below swaps only the first byte for 0x0D.
        const std::string head("\x00\x05\x00\x01\x0E\x02\x00\x00\x05\x00", 10);
        Seed("fuzz_dyntext", "plain", head + Utf16(m.DynText(6, 11)));
        Seed("fuzz_dyntext", "styled", head + Utf16(m.DynText(2, 8)));
        Seed("fuzz_dyntext", "collapsible",
             std::string("\x0D", 1) + head.substr(1) + Utf16(m.DynText(0, 11)));
        m.Finalize();
    }

    // Images: small PNG and BMP files of each writer's forms.
    tk::TImageData img(3, 2, 0xFF102030);
    // With the fill, the pixels now have three different top bytes: FF, 80 and 00.
    img.At(1, 0) = 0x80FF0000;
    img.At(2, 1) = 0x00000000;
    Seed("fuzz_images", "rgba.png", tk::EncodePng(img));
    // Three pixels of 24 bits take 9 bytes, which BMP pads to 12, so this seed has row padding; a
    // row of the 32-bit form fills its 12 bytes exactly.
    Seed("fuzz_images", "rgb24.bmp", tk::EncodeBmp(img, 24));
    Seed("fuzz_images", "argb32.bmp", tk::EncodeBmp(img, 32));

    // Undo streams: setup byte, the text they were saved over, then the stream.
    {
        TVelaMemo m;
        m.SetUpdateMode(umImmediate);
        m.SetText(u"ab x\r\nyz");
        // Setting the text must leave no record of its own, so the list is emptied before the
        // edits that the seed is about.
        m.ClearUndo();
        m.SetSelStart(2);
        m.SetSelText(u"zz");
        m.SetSelText(u"a");
        m.SetSelStart(0);
        m.SetSelLength(3);
        m.SetSelText(u"\r\n");
        // The two insertions at separate places share one update block, unlike the single edits
        // before it.
        m.BeginUpdate();
        m.SetSelStart(1);
        m.SetSelText(u"(");
        m.SetSelStart(5);
        m.SetSelText(u")");
        m.EndUpdate();
        // The text is encoded as it stands after the edits, because the records of an undo stream
        // fit only the text they were saved over.
        Seed("fuzz_undo", "typed_and_grouped", std::string("\x00", 1) + Encoded(m.Text()) + UndoStream(m));
        m.Undo();
        m.Undo();
        // Two undos changed both the text and the level, so text and stream are taken again; the
        // stream now holds records that can be redone.
        Seed("fuzz_undo", "with_redo", std::string("\x00", 1) + Encoded(m.Text()) + UndoStream(m));
        m.Finalize();
        TVelaMemo codes;
        codes.SetUpdateMode(umImmediate);
        codes.SetStaticFormat(true);
        codes.SetText(u"ab\x02x\x02 yz");
        codes.ClearUndo();
        codes.SetSelStart(3);
        codes.SetSelLength(2);
        codes.SetSelText(u"b");
        // The fuzz target reads static format from bit 0 of the setup byte, so 1 repeats the
        // setting this text was made under.
        Seed("fuzz_undo", "static_codes", std::string("\x01", 1) + Encoded(codes.Text()) + UndoStream(codes));
        codes.Finalize();
    }

    // "ModFormats": highlighter kind byte (bit 2: highlight a text with it), then the property's value
    // and the rest of the stream.
    {
        TCPPHighlighter cpp(nullptr);
        cpp.SetName(u"H");
        cpp.Keywords()->KeyEntry(3)->BasicPart.Style = 4;
        cpp.Keywords()->KeyEntry(3)->BasicPart.Foregnd = 0x0000AA;
        cpp.Keywords()->KeyEntry(50)->BasicPart.Backgnd = 0xFF00;
        // The byte 0x04 is kind 0 with bit 2 set, the 0x05 below is kind 1 with the same bit, and
        // 0x02 is kind 2 without it, so the SQL seed asks for no highlighted text.
        Seed("fuzz_modformats", "cpp", std::string("\x04", 1) + AfterModFormats(cpp));
        TOOPHighlighter oop(nullptr);
        oop.SetName(u"H");
        oop.Keywords()->KeyEntry(0)->BasicPart.Style = 2;
        oop.Keywords()->KeyEntry(oop.Keywords()->Count() - 1)->BasicPart.Foregnd = 0x123456;
        Seed("fuzz_modformats", "pascal", std::string("\x05", 1) + AfterModFormats(oop));
        TSQLHighlighter sql(nullptr);
        sql.SetName(u"H");
        sql.Keywords()->KeyEntry(7)->BasicPart.Style = 1;
        Seed("fuzz_modformats", "sql", std::string("\x02", 1) + AfterModFormats(sql));
    }

    // ".kbn" files: list kind byte (plain or extended keywords or start-stop keys), then the file.
    {
        TExtKeywordList kw;
        kw.AddExtKeyWord(u"begin", WordOpt(woWholeWordsOnly), 1, 3, 2, 5, 0, -1, 0xFF);
        kw.AddExtKeyWord(u"=", 0, 0, 1, 0, 0, 2, 0xFF00, -1);
        TExtStartStopList ss;
        ss.AddExStartStopKey(u"/*", u"*/", 0, 2, 'C', 1, 4, 0, -1, 0x808080, 3);
        ss.AddExStartStopKey(u"\"", u"", 0, 0, 'S', 0, 0, 0, 0xFFFF, -1, 0);
        auto kbn = [](const TKeyListFiles& files, const TKeyItems& items) {
            tk::TMemoryStream s;
            files.WriteBinary(items, s);
            return Bytes(s);
        };
        // The class comes from an empty plain list but the items from the extended one, so the
        // same entries are written once in the plain form here and once in the extended form
        // below.
        Seed("fuzz_kbn", "keywords",
             std::string("\x00", 1) + kbn(TKeyListFiles(KeywordListClassOf(TKeywordList())), ItemsOf(kw)));
        Seed("fuzz_kbn", "startstop",
             std::string("\x01", 1) +
                 kbn(TKeyListFiles(StartStopListClassOf(TStartStopKeyList())), ItemsOf(ss)));
        Seed("fuzz_kbn", "ext_keywords",
             std::string("\x02", 1) + kbn(TKeyListFiles(KeywordListClassOf(kw)), ItemsOf(kw)));
        Seed("fuzz_kbn", "ext_startstop",
             std::string("\x03", 1) + kbn(TKeyListFiles(StartStopListClassOf(ss)), ItemsOf(ss)));
    }

    // Exports: setup byte (static format, C++ or URL highlighter, raw units, styles), option byte, text,
    // raw units, styles, then the selection.
    Seed("fuzz_export", "cpp_plain",
         std::string("\x02\x1F", 2) + Encoded(u"ab(\"x\") /* z */\r\n{0 yz}") +
             std::string("\x02\x00\x07\x00", 4));
    Seed("fuzz_export", "static_codes",
         std::string("\x01\x7F", 2) + Encoded(u"a\x01b\x02x\x15 \x04yz\x03\r\n\t0") +
             std::string("\x00\x00\x20\x00", 4));
    // The raw units include a high surrogate with no partner, D800, directly before the complete
    // pair of U+1F600.
    Seed("fuzz_export", "raw_units_styles",
         std::string("\x3C\x0B", 2) + Encoded(u"ab x\r\nyz") + std::string("\x04", 1) +
             Utf16(u"<&\xD800\U0001F600") +
             std::string("\x01\x00\x05\x00\x07\x01\x02\x00\x01\x10\x20\x30\x00\x00\x03\x00\x09\x00\x00"
                         "\x08\x00\x03\x01\x00\x00\x01\x00\x0C\x00",
                         30) +
             std::string("\x01\x00\x09\x00", 4));

    // Edit sequences: setup byte, text, then operations.
    Seed("fuzz_edits", "typing_language",
         std::string("\x10\x08\x00\x01\x02\x03\x12\x13\x14\x15", 10) +
             std::string("\x00\x05\x00\x02\x04\x00\x05\x01\x03\x06\x00\x01\x00\x04", 14));
    Seed("fuzz_edits", "static_codes",
         std::string("\x04\x06\x00\x03\x01\x02\x03\x04", 8) +
             std::string("\x00\x02\x00\x01\x05\x00\x08\x00\x03\x03\x08\x07\x08\x01", 14));
    // Setup byte, length 10 and ten characters; by the alphabet in Encoded these are a, b, { and
    // }, each on its own line, so the braces enclose a line break.
    Seed("fuzz_edits", "folding_views",
         std::string("\x19\x0A\x00\x04\x05\x01\x04\x05\x11\x04\x05\x12", 12) +
             std::string("\x09\x00\x00\x02\x00\x00\x09\x00\x00\x02\x09\x06\x05\x01\x03\x00\x00\x0B\x0A\x02",
                         20));
    // Setup byte 0x10, length 6 and six characters, by the alphabet in Encoded the text "ab x}/".
    // The second literal holds the operations.
    Seed("fuzz_edits", "undo_redo",
         std::string("\x10\x06\x00\x01\x02\x03\x12\x13", 8) +
             std::string("\x00\x03\x00\x02\x02\x00\x01\x0E\x0F\x02\x01\x03\x0E\x0E\x0F", 15));
    return 0;
}
