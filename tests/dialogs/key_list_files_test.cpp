/*
 * Saves key lists with TKeyListFiles in the binary, ini and text forms, loads them back and
 * compares the items. The binary and ini forms must give back every attribute, while the text form
 * keeps just the start and stop keys. Damaged or foreign files, hand-made as well as randomly
 * changed, must end in EKeyListFileError. Most tests work in a ScratchDir of their own and take
 * their keys from the fixture's fill functions, so the expected sizes and bytes depend on those
 * keys.
 */
#include "DialogsFixture.h"

#include "VelaMemo/toolkit/rtl/StringList.h"

#include <fstream>
#include <random>

namespace vela::test {
namespace {

// Binary mode keeps the bytes as they are on disk. The empty braces make the end iterator, and a
// file that can't be opened reads as an empty string.
std::string ReadBytes(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

void WriteBytes(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::filesystem::path& p, const std::string& text) {
    WriteBytes(p, text);
}

TEST(KeyListFiles, BinaryRoundTripKeepsEveryAttribute) {
    ScratchDir dir;
    TExtKeywordList kw;
    FillKeywords(kw);
    TKeyListFiles kwFiles(KeywordListClassOf(kw));
    kwFiles.SaveBinary(ItemsOf(kw), dir.File("k.kbn"));
    EXPECT_EQ(kwFiles.LoadBinary(dir.File("k.kbn")), ItemsOf(kw));

    TExtStartStopList ss;
    FillStartStop(ss);
    TKeyListFiles ssFiles(StartStopListClassOf(ss));
    ssFiles.SaveBinary(ItemsOf(ss), dir.File("s.kbn"));
    const TKeyItems back = ssFiles.LoadBinary(dir.File("s.kbn"));
    EXPECT_EQ(back, ItemsOf(ss));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].Rec.ssOptions, SSOpt(ssoParStop) | SSOpt(ssoDelStop));
}

TEST(KeyListFiles, BinaryFileStartsWithItsHeader) {
    ScratchDir dir;
    TExtKeywordList kw;
    FillKeywords(kw);
    TKeyListFiles(KeywordListClassOf(kw)).SaveBinary(ItemsOf(kw), dir.File("k.kbn"));
    const std::string bytes = ReadBytes(dir.Path("k.kbn"));
    // a short string: its type, its length, its characters; then the list
    EXPECT_EQ(bytes.substr(0, 19), std::string("\x06\x11"
                                               "Extended keywords",
                                               19));
    // The header takes 2 + 17 = 19 bytes, so byte 19 opens the list; the zero at the very end
    // closes it.
    EXPECT_EQ(bytes[19], '\x01');
    EXPECT_EQ(bytes.back(), '\x00');
}

TEST(KeyListFiles, KeywordFileIsNotAStartStopFile) {
    ScratchDir dir;
    TExtKeywordList kw;
    FillKeywords(kw);
    // The file itself is whole; the list name in its header is what makes the start-stop loader
    // refuse it.
    TKeyListFiles(KeywordListClassOf(kw)).SaveBinary(ItemsOf(kw), dir.File("k.kbn"));
    TExtStartStopList ss;
    try {
        TKeyListFiles(StartStopListClassOf(ss)).LoadBinary(dir.File("k.kbn"));
        FAIL() << "loaded";
    } catch (const EKeyListFileError& e) {
        EXPECT_EQ(e.Message(), u"File does not contain valid start-stop list");
        EXPECT_EQ(e.FileName(), dir.File("k.kbn"));
    }
}

// Every damaged file is refused with an error naming it, never read past its end.
TEST(KeyListFiles, DamagedBinaryFilesAreRefused) {
    ScratchDir dir;
    TExtStartStopList ss;
    FillStartStop(ss);
    TKeyListFiles files(StartStopListClassOf(ss));
    files.SaveBinary(ItemsOf(ss), dir.File("good.kbn"));
    const std::string good = ReadBytes(dir.Path("good.kbn"));
    // A type byte, a length byte and a name of 24 characters make 26 bytes, so the cases that
    // begin with this header get past it and fail in the list.
    const std::string header = good.substr(0, 26);

    struct Case {
        const char* name;
        std::string bytes;
    };
    // An explicit length is needed where the bytes hold a zero, which would otherwise end the
    // literal early. The overlong string claims 0x7FFFFFFF characters and brings two, and the wide
    // string's length reads as -1.
    std::vector<Case> cases = {
        {"empty", ""},
        {"header of another kind", std::string("\x06\x03"
                                               "abc\x01\x00",
                                               7)},
        {"header not a string", std::string("\x02\x05\x01\x00", 4)},
        {"unknown value type", header + "\x01\xEE"},
        {"list without its end", header + "\x01"},
        {"string longer than the file", header + std::string("\x01\x0C\xFF\xFF\xFF\x7F"
                                                             "ab",
                                                             8)},
        {"wide string of negative length", header + std::string("\x01\x12\xFF\xFF\xFF\xFF", 6)},
        {"integer where a key belongs", header + std::string("\x01\x02\x05\x00", 4)},
        {"data after the list", good + "\x06\x01x"},
    };
    // Cuts the good file at each length from 1 up to one byte short; length 0 is the case named
    // empty.
    for (size_t n = 1; n < good.size(); ++n) cases.push_back({"truncated", good.substr(0, n)});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " (" + std::to_string(c.bytes.size()) + " bytes)");
        WriteBytes(dir.Path("bad.kbn"), c.bytes);
        try {
            files.LoadBinary(dir.File("bad.kbn"));
            // ADD_FAILURE doesn't leave the test, so the remaining cases still run.
            ADD_FAILURE() << "loaded";
        } catch (const EKeyListFileError& e) {
            EXPECT_EQ(e.FileName(), dir.File("bad.kbn"));
            EXPECT_FALSE(e.Message().empty());
        }
    }
}

// Random damage to a good file: each load gives whole keys or a clear error, nothing else.
TEST(KeyListFiles, RandomlyDamagedBinaryStreams) {
    TExtKeywordList kw;
    FillKeywords(kw);
    TKeyListFiles files(KeywordListClassOf(kw));
    tk::TMemoryStream good;
    files.WriteBinary(ItemsOf(kw), good);
    const auto* bytes = static_cast<const uint8_t*>(good.Memory());
    const std::string original(bytes, bytes + good.Size());
    // The fixed seed gives the same damage in each run, so a failing round can be repeated.
    std::mt19937 rng(24);
    int loaded = 0;
    for (int round = 0; round < 3000; ++round) {
        std::string damaged = original;
        const int changes = 1 + static_cast<int>(rng() % 4);
        for (int i = 0; i < changes; ++i) {
            // The keyword header is 19 bytes long. A size of 30, for example, gives positions 19
            // to 29.
            const size_t at = 19 + rng() % (damaged.size() - 19); // past the header, which is tested above
            switch (rng() % 3) {
            case 0:
                damaged[at] = static_cast<char>(rng());
                break;
            case 1:
                damaged.erase(at, 1 + rng() % 3);
                break;
            default:
                // Inserted bytes stay in 0 to 23, the range of the value types used by the
                // hand-made cases above, so more of them read as a type than random bytes would.
                damaged.insert(at, 1, static_cast<char>(rng() % 24));
                break;
            }
            // An erase can leave just the 19 header bytes, and the next remainder would then
            // divide by zero.
            if (damaged.size() <= 20) break;
        }
        tk::TMemoryStream stream;
        stream.WriteBuffer(damaged.data(), static_cast<int32_t>(damaged.size()));
        stream.SetPosition(0);
        try {
            const TKeyItems items = files.ReadBinary(stream, u"fuzz.kbn");
            ++loaded;
            // A key can't take less than one byte, so more keys than bytes would mean that the
            // reader made some up.
            EXPECT_LE(items.size(), damaged.size());
        } catch (const EKeyListFileError& e) {
            EXPECT_EQ(e.FileName(), u"fuzz.kbn");
        }
    }
    EXPECT_LT(loaded, 3000);
}

TEST(KeyListFiles, IniRoundTripAndSectionNames) {
    ScratchDir dir;
    TExtKeywordList kw;
    FillKeywords(kw);
    TKeyListFiles kwFiles(KeywordListClassOf(kw));
    // The file starts with a foreign section and an old keyword, to show what a save replaces and
    // what it leaves.
    WriteText(dir.Path("both.ini"), "[Other]\na=1\n[Keywords]\nold=1,0,1,0,-1,-1,\n");
    kwFiles.SaveIni(ItemsOf(kw), dir.File("both.ini"));
    EXPECT_EQ(kwFiles.LoadIni(dir.File("both.ini")), ItemsOf(kw)); // the old section is replaced

    TExtStartStopList ss;
    FillStartStop(ss);
    TKeyListFiles ssFiles(StartStopListClassOf(ss));
    ssFiles.SaveIni(ItemsOf(ss), dir.File("both.ini"));
    EXPECT_EQ(ssFiles.LoadIni(dir.File("both.ini")), ItemsOf(ss));
    EXPECT_EQ(kwFiles.LoadIni(dir.File("both.ini")), ItemsOf(kw)); // sections of their own
    const std::string text = ReadBytes(dir.Path("both.ini"));
    EXPECT_NE(text.find("[Other]"), std::string::npos);
    EXPECT_NE(text.find("[Sections]"), std::string::npos);
    // Start and stop key share one ini name, joined by a bar.
    EXPECT_NE(text.find("/*|*/="), std::string::npos);
}

TEST(KeyListFiles, IniWithBadNumbersNamesTheFile) {
    ScratchDir dir;
    // The second field holds a word where a number belongs, and the error text must carry the
    // path.
    WriteText(dir.Path("bad.ini"), "[Keywords]\nif=1,zero,1,0,-1,-1,\n");
    TExtKeywordList kw;
    try {
        TKeyListFiles(KeywordListClassOf(kw)).LoadIni(dir.File("bad.ini"));
        FAIL() << "loaded";
    } catch (const EKeyListFileError& e) {
        EXPECT_NE(e.Message().find(dir.File("bad.ini")), UnicodeString::npos);
    }
}

TEST(KeyListFiles, TextFormsKeepTheKeysOnly) {
    ScratchDir dir;
    // Only the first bar parts the keys, so the last line gives a stop key that has a bar in it. A
    // line without a bar is a start key with an empty stop key.
    WriteText(dir.Path("ss.txt"), "/*|*/\nREM\n<a|b|c>\n");
    TExtStartStopList ss;
    TKeyListFiles ssFiles(StartStopListClassOf(ss));
    const TKeyItems items = ssFiles.LoadText(dir.File("ss.txt"));
    ASSERT_EQ(items.size(), 3u);
    const std::pair<const char16_t*, const char16_t*> expected[] = {
        {u"/*", u"*/"}, {u"REM", u""}, {u"<a", u"b|c>"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].Key, expected[i].first);
        EXPECT_EQ(items[i].StopKey, expected[i].second);
        EXPECT_EQ(items[i].Rec, TKeyWorkRecord{});
    }
    ssFiles.SaveText(items, dir.File("back.txt"));
    EXPECT_EQ(ssFiles.LoadText(dir.File("back.txt")), items);

    TExtKeywordList kw;
    FillKeywords(kw);
    TKeyListFiles kwFiles(KeywordListClassOf(kw));
    kwFiles.SaveText(ItemsOf(kw), dir.File("kw.txt"));
    const TKeyItems words = kwFiles.LoadText(dir.File("kw.txt"));
    ASSERT_EQ(words.size(), 3u);
    EXPECT_EQ(words[1].Key, u"énd");
    EXPECT_EQ(words[1].Rec, TKeyWorkRecord{});
}

TEST(KeyListFiles, CursorNamesRoundTrip) {
    for (auto& [cursor, name] : CursorNames()) {
        EXPECT_EQ(CursorToIdent(cursor), name);
        EXPECT_EQ(IdentToCursor(name), cursor);
    }
    // No name stands for 5, so the number itself serves as the name in both directions; an unknown
    // word throws.
    EXPECT_EQ(CursorToIdent(5), u"5");
    EXPECT_EQ(IdentToCursor(u"5"), 5);
    EXPECT_THROW(IdentToCursor(u"crNothing"), tk::EConvertError);
}

} // namespace
} // namespace vela::test
