/*
 * Covers string lists: change reporting, splitting and joining text, sorting, name and value
 * pairs, comma text and files. A minimal list over a vector supplies just the basic access methods
 * and logs update-state calls, which tests the shared base code apart from the full list class.
 * Updates nest by count, so only the outermost pair is reported. A loaded list keeps its encoding
 * for the next save.
 */
#include "VelaMemo/toolkit/rtl/StringList.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <unistd.h>

using namespace tk;

namespace {

// A minimal string list over a vector that logs its update-state calls.
class TLoggedStrings : public TStrings {
public:
    std::vector<UnicodeString> items;
    std::string log;

protected:
    UnicodeString Get(int32_t i) override { return items.at(static_cast<size_t>(i)); }
    int32_t GetCount() override { return static_cast<int32_t>(items.size()); }
    void Insert(int32_t i, const UnicodeString& s) override { items.insert(items.begin() + i, s); }
    void Delete(int32_t i) override { items.erase(items.begin() + i); }
    void Clear() override { items.clear(); }
    void SetUpdateState(bool updating) override { log += updating ? "[" : "]"; }
};

} // namespace

TEST(Strings, NestedUpdatesReportOnlyTheOutermostBracket) {
    TLoggedStrings s;
    s.BeginUpdate();
    s.BeginUpdate();
    s.SetText(u"a\r\nb"); // brackets itself inside
    s.EndUpdate();
    EXPECT_EQ(s.log, "[");
    s.EndUpdate();
    EXPECT_EQ(s.log, "[]");
    s.EndUpdate(); // unbalanced: ignored
    EXPECT_EQ(s.UpdateCount(), 0);
    // A full new pair shows that the stray EndUpdate did not push the counter below zero.
    s.SetText(u"x");
    EXPECT_EQ(s.log, "[][]");

    TStringList l;
    int changes = 0, changing = 0;
    l.OnChange = [&](TObject* sender) {
        EXPECT_EQ(sender, &l);
        ++changes;
    };
    l.OnChanging = [&](TObject*) { ++changing; };
    l.Add(u"one");
    EXPECT_EQ(changes, 1);
    l.BeginUpdate();
    l.Add(u"two");
    l.BeginUpdate();
    l.Delete(0);
    l.EndUpdate();
    // The inner EndUpdate must stay silent, since the outer bracket is still open; its two edits
    // then count as one change.
    EXPECT_EQ(changes, 1);
    l.EndUpdate();
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(changing, 2);
}

TEST(Strings, TextSplitsEveryBreakAndJoinsWithCrLf) {
    // Only CR followed by LF counts as a single break. In the last row LF comes first, so it makes
    // two breaks with an empty line between them.
    struct Case {
        UnicodeString in;
        std::vector<UnicodeString> lines;
    } cases[] = {
        {u"", {}},
        {u"a", {u"a"}},
        {u"a\r\n", {u"a"}},
        {u"a\r\nb\nc\rd", {u"a", u"b", u"c", u"d"}},
        {u"\r\n\r\n", {u"", u""}},
        {u"a\n\rb", {u"a", u"", u"b"}},
    };
    for (const auto& c : cases) {
        TStringList l;
        l.SetText(c.in);
        ASSERT_EQ(l.Count(), static_cast<int32_t>(c.lines.size())) << UnicodeToUtf8(c.in);
        UnicodeString joined;
        for (int32_t i = 0; i < l.Count(); ++i) {
            EXPECT_EQ(l[i], c.lines[i]);
            // Each line gets a break, including the last, so "a" comes back as "a" plus CR LF,
            // while an empty list gives empty text.
            joined += c.lines[i] + u"\r\n";
        }
        EXPECT_EQ(l.Text(), joined);
    }
}

TEST(StringList, SortedListsFindAndHandleDuplicates) {
    TStringList l;
    l.SetText(u"pear\r\nApple\r\nfig\r\napple");
    l.SetSorted(true);
    // Sorting keeps entries that differ only in case; the duplicate setting acts on later
    // additions.
    EXPECT_EQ(l.CommaText(), u"Apple,apple,fig,pear");
    int32_t i = -1;
    EXPECT_TRUE(l.Find(u"APPLE", i));
    EXPECT_EQ(i, 0);
    EXPECT_FALSE(l.Find(u"banana", i));
    // On a miss the index is where the text would go: after both apples and before fig.
    EXPECT_EQ(i, 2);
    EXPECT_EQ(l.Add(u"FIG"), 2); // dupIgnore answers the existing index
    EXPECT_EQ(l.Count(), 4);
    l.SetDuplicates(TDuplicates::dupError);
    EXPECT_THROW(l.Add(u"Pear"), EStringListError);
    l.SetDuplicates(TDuplicates::dupAccept);
    EXPECT_EQ(l.Add(u"banana"), 2);
    // Placing text at a chosen index could break the order, so a sorted list refuses it.
    EXPECT_THROW(l.Insert(0, u"x"), EStringListError);
    EXPECT_THROW(l.SetStrings(0, u"x"), EStringListError);
    l.SetCaseSensitive(true);
    EXPECT_EQ(l.IndexOf(u"APPLE"), -1);
    EXPECT_EQ(l[0], u"Apple");
    EXPECT_THROW(l.Strings(l.Count()), ERangeError);
    EXPECT_THROW(l.Delete(-1), ERangeError);
}

TEST(StringList, NamesValuesObjectsAndAssign) {
    TStringList l;
    int tag = 0;
    // The list only carries this pointer, so the address of an int serves as a marker. It must not
    // be used as an object.
    auto* obj = reinterpret_cast<TObject*>(&tag);
    l.AddObject(u"Size=10", obj);
    l.Add(u"plain");
    l.SetValues(u"color", u"red");
    EXPECT_EQ(l.Values(u"SIZE"), u"10");
    EXPECT_EQ(l.Names(2), u"color");
    // An empty value deletes the whole line and does not leave "Size=" behind.
    l.SetValues(u"size", u"");
    EXPECT_EQ(l.IndexOfName(u"size"), -1);
    l.InsertObject(0, u"first", obj);
    EXPECT_EQ(l.IndexOfObject(obj), 0);

    TStringList copy;
    copy.Assign(&l);
    EXPECT_TRUE(copy.Equals(&l));
    EXPECT_EQ(copy.Objects(0), obj);
    TPersistent stranger;
    try {
        copy.Assign(&stranger);
        ADD_FAILURE();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), u"Cannot assign a TPersistent to a TStringList");
    }

    // A doubled quote inside quotes stands for one quote, and the trailing comma adds an empty
    // fourth item.
    l.SetCommaText(u"a, \"b c\",\"d\"\"e\",");
    EXPECT_EQ(l.Count(), 4);
    EXPECT_EQ(l[1], u"b c");
    EXPECT_EQ(l[2], u"d\"e");
    EXPECT_EQ(l[3], u"");
    // The empty last item is written as a pair of quotes, which keeps it visible when the text is
    // read again.
    EXPECT_EQ(l.CommaText(), u"a,\"b c\",\"d\"\"e\",\"\"");
}

TEST(StringList, FilesKeepTheirEncodingAndMark) {
    const auto dir = std::filesystem::temp_directory_path() / ("tkrtl-stringlist-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const UnicodeString name = U((dir / "list.txt").string());
    TStringList l;
    l.Add(u"\u00E9t\u00E9");
    l.SaveToFile(name, TEncoding::UTF8());
    TStringList in;
    in.LoadFromFile(name);
    // No encoding was passed to the load, so the mark written by the first save identified it.
    EXPECT_EQ(in.Encoding(), TEncoding::UTF8());
    EXPECT_EQ(in[0], u"\u00E9t\u00E9");
    in.SetWriteBOM(false);
    in.SaveToFile(name); // the remembered encoding, now without the mark
    TMemoryStream m;
    m.LoadFromFile(name);
    EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), m.Size()), "\xC3\xA9t\xC3\xA9\r\n");
    std::filesystem::remove_all(dir);
    EXPECT_THROW(in.LoadFromFile(name), EFOpenError);
}
