/*
 * Checks the in-memory ini file: parsing, lookups that ignore case, edits, and storing on disk.
 * One sample text with awkward input, such as a repeated key, a line without an equals sign and a
 * section that appears twice, feeds the parsing and editing tests through a helper. Changes stay
 * in memory until UpdateFile is called, so the disk test does that before a second object opens
 * the file.
 */
#include "VelaMemo/toolkit/rtl/IniFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

using namespace tk;

namespace {

const char16_t* const kIni = u"ignored=before any section\r\n"
                             u"[Keywords]\r\n"
                             u"  if = 1,2 \r\n"
                             u"; a comment\r\n"
                             u"\r\n"
                             u"Else=$10\r\n"
                             u"IF=shadowed\r\n"
                             u"bare line\r\n"
                             u"[ Options ]\r\n"
                             u"Wrap=true\r\n"
                             u"[keywords]\r\n"
                             u"while=x=y\r\n";

// The line list dies on return, so the ini object must not depend on it afterwards.
TMemIniFile FromText(const UnicodeString& text) {
    TMemIniFile ini;
    TStringList lines;
    lines.SetText(text);
    ini.SetStrings(&lines);
    return ini;
}

} // namespace

TEST(MemIniFile, ParsesSectionsAndKeysWithoutCase) {
    TMemIniFile ini = FromText(kIni);
    // The section holds both if and IF; the first one wins, and the blanks around its key and
    // value are trimmed.
    EXPECT_EQ(ini.ReadString(u"KEYWORDS", u"If", u"?"), u"1,2");
    EXPECT_EQ(ini.ReadString(u"keywords", u"while", u"?"), u"x=y"); // duplicate section merged
    EXPECT_EQ(ini.ReadString(u"Keywords", u"ignored", u"?"), u"?");
    // The dollar sign marks a hexadecimal number, so $10 reads as 16.
    EXPECT_EQ(ini.ReadInteger(u"Keywords", u"else", 0), 16);
    EXPECT_EQ(ini.ReadInteger(u"Keywords", u"if", -1), -1); // not a number
    EXPECT_TRUE(ini.ReadBool(u"options", u"wrap", false));
    EXPECT_TRUE(ini.ReadBool(u"Options", u"missing", true));

    TStringList l;
    ini.ReadSections(&l);
    EXPECT_EQ(l.CommaText(), u"Keywords,Options");
    ini.ReadSection(u"Keywords", &l);
    // Both spellings of the repeated key are listed, while the line without an equals sign is not
    // a key.
    EXPECT_EQ(l.CommaText(), u"if,Else,IF,while");
    ini.ReadSectionValues(u"Keywords", &l);
    EXPECT_EQ(l.Text(), u"if=1,2\r\nElse=$10\r\nIF=shadowed\r\nwhile=x=y\r\n");
    EXPECT_EQ(l.Values(u"else"), u"$10");
}

TEST(MemIniFile, EditsAndRoundTripsThroughText) {
    TMemIniFile ini = FromText(kIni);
    // Only the first match changes, and it keeps its own spelling: the output has if=3 and still
    // IF=shadowed.
    ini.WriteString(u"keywords", u"IF", u"3");
    ini.WriteInteger(u"New", u"Count", -5);
    ini.WriteBool(u"New", u"On", true);
    ini.DeleteKey(u"Keywords", u"else");
    ini.EraseSection(u"OPTIONS");
    EXPECT_FALSE(ini.SectionExists(u"Options"));
    EXPECT_TRUE(ini.ValueExists(u"new", u"count"));

    TStringList out;
    ini.GetStrings(&out);
    // The comment is dropped, but the bare line is kept.
    EXPECT_EQ(out.Text(), u"[Keywords]\r\nif=3\r\nIF=shadowed\r\nbare line\r\nwhile=x=y\r\n\r\n"
                          u"[New]\r\nCount=-5\r\nOn=1\r\n\r\n");
    TMemIniFile again = FromText(out.Text());
    TStringList back;
    again.GetStrings(&back);
    EXPECT_EQ(back.Text(), out.Text());
}

TEST(MemIniFile, LoadsAndUpdatesFiles) {
    const auto dir = std::filesystem::temp_directory_path() / ("tkrtl-ini-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const UnicodeString name = U((dir / "a.ini").string());
    {
        TMemIniFile ini(name); // missing: empty
        EXPECT_FALSE(ini.SectionExists(u"S"));
        ini.WriteString(u"S", u"k", u"caf\u00E9");
        ini.UpdateFile();
    }
    TMemIniFile ini(name);
    EXPECT_EQ(ini.ReadString(u"s", u"K", u""), u"caf\u00E9");
    // Passing true reloads from the new name; that file does not exist, so the sections vanish.
    ini.Rename(U((dir / "none.ini").string()), true);
    EXPECT_FALSE(ini.SectionExists(u"S"));
    std::filesystem::remove_all(dir);
}
