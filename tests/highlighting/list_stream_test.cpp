// The component-stream forms of both key lists: round trips, the older layouts and broken streams.
#include "VelaMemo/highlighting/KeywordList.h"
#include "VelaMemo/highlighting/StartStopKeyList.h"

#include "VelaMemo/toolkit/rtl/Filer.h"
#include "VelaMemo/toolkit/rtl/Streams.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vela;

namespace {

constexpr TWordOptions kCase = WordOpt(woMatchCase);
constexpr TWordOptions kWhole = WordOpt(woWholeWordsOnly);

// Returns what the callback writes as raw bytes, so that tests can cut the data short or feed it
// to another list.
std::string Bytes(const std::function<void(tk::TWriter&)>& write) {
    tk::TMemoryStream s;
    {
        // The inner scope ends the writer's life before the stream's memory is read, so output it
        // may still be holding has arrived by then.
        tk::TWriter w(s);
        write(w);
    }
    // The size is passed along because the binary data can contain zero bytes, where a plain C
    // string would end.
    return std::string(static_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
}

void Read(const std::string& bytes, const std::function<void(tk::TReader&)>& read) {
    tk::TMemoryStream s;
    s.Write(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Writing leaves the position at the end of the stream. Without going back to 0 the reader
    // would find nothing to read.
    s.SetPosition(0);
    tk::TReader r(s);
    read(r);
}

// Records the properties an object defines.
class RecordingFiler : public tk::TFiler {
public:
    explicit RecordingFiler(tk::TStream& s) : tk::TFiler(s) {}
    // Name and hasData flag in the order of the calls, so one comparison checks order, names and
    // flags together.
    std::vector<std::pair<UnicodeString, bool>> defined;
    void DefineProperty(const UnicodeString& name, const tk::TReaderProc&, const tk::TWriterProc&,
                        bool hasData) override {
        defined.push_back({name, hasData});
    }
    // Binary properties are left out of the record.
    void DefineBinaryProperty(const UnicodeString&, const tk::TStreamProc&, const tk::TStreamProc&,
                              bool) override {}
};

// The three entries cover different edges: combined options, negative numbers including a context
// of -70000 that does not fit 16 bits, and an empty keyword with zeros throughout. Only the middle
// one gets Scope, Priority and Extra, so the untouched defaults make the round trip too.
void FillKeywords(TKeywordList& kl) {
    kl.AddKeyWord(u"begin", kCase | kWhole, 1, 100, 0, clKeyNone, 16711680);
    kl.AddKeyWord(u"sys", WordOpt(woFirstParWord), 15, -70000, -12, -16777211, 0);
    kl.AddKeyWord(u"", 0, 0, 0, 0, 0, 0);
    kl.KeyEntry(1)->Scope = 3;
    kl.KeyEntry(1)->Priority = -2;
    kl.KeyEntry(1)->Extra = 123456;
}

void FillKeys(TStartStopKeyList& l) {
    l.AddStartStopKey(u"/*", u"*/", 0, 2, 'C', 0, clKeyNone, 0x808080, false);
    l.AddStartStopKey(u"//", u"", kWhole, 0, 'L', -21, 255, -1, true);
    l.AddStartStopKey(u"'", u"'", kCase, 4, 'S', 0, 0, 0, true);
    l.Items(0)->Scope = 9;
    l.Items(0)->Priority = 8;
    l.Items(0)->Extra = 77;
    // The last argument of AddStartStopKey covers only the paragraph stop, so other options have
    // to be set on the entry afterwards.
    l.Items(0)->ssOptions = SSOpt(ssoDelStop) | SSOpt(ssoCollapsible);
    l.Items(2)->Extra = -5; // negative values survive the packing with the options
}

} // namespace

TEST(KeyListStreams, KeywordsRoundTripWithEveryField) {
    TKeywordList kl;
    FillKeywords(kl);
    const std::string bytes = Bytes([&](tk::TWriter& w) { kl.WriteData(w); });
    TKeywordList back;
    // An entry that is there before the read must be replaced, not kept: the count below is 3, not
    // 4.
    back.AddKeyWord(u"gone", 0, 0, 1, 0, 0, 0);
    Read(bytes, [&](tk::TReader& r) { back.ReadData(r); });
    ASSERT_EQ(back.Count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        const TKeyInfoLen &a = *kl.KeyEntry(i), &b = *back.KeyEntry(i);
        EXPECT_EQ(a.KeywordOrg, b.KeywordOrg);
        // Tuples compare the numeric fields in one go, and the index printed on failure tells
        // which entry differs.
        EXPECT_EQ(std::make_tuple(a.BasicPart.Options, a.BasicPart.Style, a.BasicPart.ContextNumber,
                                  a.BasicPart.Cursor, a.BasicPart.Backgnd, a.BasicPart.Foregnd, a.Scope,
                                  a.Priority, a.Extra),
                  std::make_tuple(b.BasicPart.Options, b.BasicPart.Style, b.BasicPart.ContextNumber,
                                  b.BasicPart.Cursor, b.BasicPart.Backgnd, b.BasicPart.Foregnd, b.Scope,
                                  b.Priority, b.Extra))
            << i;
    }
    // The upper-case form and the longest length are derived values that must be ready right after
    // a read. "sys" has no match-case option, so it becomes "SYS", and "begin" gives the length 5.
    EXPECT_EQ(back.KeyEntry(1)->KeywordTrans, u"SYS");
    EXPECT_EQ(back.LongestKeyword(), 5);
}

TEST(KeyListStreams, KeywordsOlderLayout) {
    // An older entry has a string and six numbers, optionally followed by Scope and Priority.
    // Nothing announces the longer form; it shows only in whether another integer follows the
    // sixth number.
    for (bool withScope : {false, true}) {
        const std::string bytes = Bytes([&](tk::TWriter& w) {
            w.WriteListBegin();
            w.WriteString(u"if");
            // In order these are options, style, context, cursor, background and foreground. The 3
            // must come back as match case and whole words together.
            for (int v : {3, 1, 7, 0, 536870911, 255}) w.WriteInteger(v); // first value below 128
            if (withScope) {
                w.WriteInteger(4);
                w.WriteInteger(5);
            }
            // The second entry stays in the short form in both runs, so the choice is made per
            // entry. Its context of 8 comes out right only if the reader stopped exactly at the
            // end of the first entry.
            w.WriteString(u"do");
            for (int v : {0, 0, 8, 0, 0, 0}) w.WriteInteger(v);
            w.WriteListEnd();
        });
        TKeywordList kl;
        Read(bytes, [&](tk::TReader& r) { kl.ReadData(r); });
        ASSERT_EQ(kl.Count(), 2);
        EXPECT_EQ(kl.getKeyInfo(0).Options, kCase | kWhole);
        EXPECT_EQ(kl.KeyEntry(0)->Scope, withScope ? 4 : 0);
        EXPECT_EQ(kl.KeyEntry(0)->Priority, withScope ? 5 : 0);
        EXPECT_EQ(kl.KeyEntry(0)->Extra, 0);
        EXPECT_EQ(kl.getKeyInfo(1).ContextNumber, 8);
    }
}

TEST(KeyListStreams, StartStopKeysRoundTripWithEveryField) {
    TStartStopKeyList l;
    FillKeys(l);
    const std::string bytes = Bytes([&](tk::TWriter& w) { l.WriteData(w); });
    TStartStopKeyList back;
    back.AddStartStopKey(u"gone", u"", 0, 0, 1, 0, 0, 0, false);
    // Set by hand so that the read has something to clear: the delimiter checks of the old keys
    // say nothing about the ones just loaded.
    back.SetDelChecked(true);
    Read(bytes, [&](tk::TReader& r) { back.ReadData(r); });
    ASSERT_EQ(back.Count(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        const StartStopInfo &a = *l.Items(i), &b = *back.Items(i);
        // StartKey and Previous are worked out by the list, not set by FillKeys, so comparing them
        // shows that loading derives them as adding does.
        EXPECT_EQ(
            std::make_tuple(a.StartKeyStr, a.StopKeyStr, a.StartKey, a.Attributes.Options, a.Attributes.Style,
                            a.Attributes.ContextNumber, a.Attributes.Cursor, a.Attributes.Backgnd,
                            a.Attributes.Foregnd, a.ssOptions, a.Scope, a.Priority, a.Extra, a.Previous),
            std::make_tuple(b.StartKeyStr, b.StopKeyStr, b.StartKey, b.Attributes.Options, b.Attributes.Style,
                            b.Attributes.ContextNumber, b.Attributes.Cursor, b.Attributes.Backgnd,
                            b.Attributes.Foregnd, b.ssOptions, b.Scope, b.Priority, b.Extra, b.Previous))
            << i;
    }
    EXPECT_FALSE(back.DelChecked());
}

TEST(KeyListStreams, StartStopKeysOlderLayouts) {
    for (bool withScope : {false, true}) {
        const std::string bytes = Bytes([&](tk::TWriter& w) {
            w.WriteListBegin();
            w.WriteString(u"{");
            w.WriteString(u"}");
            // Options, style, context, cursor, background and foreground follow the two key
            // strings. Scope and Priority, where present, come between these and the closing
            // boolean.
            for (int v : {0, 2, int('B'), 0, 536870911, 0}) w.WriteInteger(v);
            if (withScope) {
                w.WriteInteger(6);
                w.WriteInteger(7);
            }
            // This layout has a boolean where newer entries hold option bits. True must turn into
            // ssoParStop and nothing else.
            w.WriteBoolean(true);
            w.WriteListEnd();
        });
        TStartStopKeyList l;
        Read(bytes, [&](tk::TReader& r) { l.ReadData(r); });
        ASSERT_EQ(l.Count(), 1);
        EXPECT_EQ(l.Items(0)->StopKeyStr, u"}");
        EXPECT_EQ(l.Items(0)->Scope, withScope ? 6 : 0);
        EXPECT_EQ(l.Items(0)->ssOptions, SSOpt(ssoParStop));
        EXPECT_EQ(l.Items(0)->Extra, 0);
    }
}

TEST(KeyListStreams, BrokenStreamsRaiseTheReadersErrorAndLeaveUsableLists) {
    TKeywordList kl;
    FillKeywords(kl);
    TStartStopKeyList ss;
    FillKeys(ss);
    const std::string kBytes = Bytes([&](tk::TWriter& w) { kl.WriteData(w); });
    const std::string sBytes = Bytes([&](tk::TWriter& w) { ss.WriteData(w); });
    // Cuts run from 0 to one byte short of the full size, so even an empty stream and one lacking
    // just its last byte must raise.
    for (size_t cut = 0; cut < kBytes.size(); ++cut) {
        TKeywordList back;
        EXPECT_THROW(Read(kBytes.substr(0, cut), [&](tk::TReader& r) { back.ReadData(r); }), tk::EReadError)
            << cut;
        // How many entries survive depends on where the cut falls, so only the upper bound is
        // fixed.
        EXPECT_LE(back.Count(), 3);
        back.AddKeyWord(u"after", 0, 0, 1, 0, 0, 0); // outside any bracket: refreshed at once
        EXPECT_EQ(back.KeyEntry(back.Count() - 1)->KeywordTrans, u"AFTER");
    }
    for (size_t cut = 0; cut < sBytes.size(); ++cut) {
        TStartStopKeyList back;
        EXPECT_THROW(Read(sBytes.substr(0, cut), [&](tk::TReader& r) { back.ReadData(r); }), tk::EReadError)
            << cut;
        EXPECT_LE(back.Count(), 3);
        // There is no expectation here: the add itself must go through on a list whose read was
        // broken off.
        back.AddStartStopKey(u"x", u"y", 0, 0, 1, 0, 0, 0, false);
    }
    // A value of the wrong type where a number belongs.
    const std::string wrong = Bytes([](tk::TWriter& w) {
        // "a" is accepted as the keyword, and the second string then stands where the options
        // number belongs. The entry begun this way must not stay in the list, hence the count of
        // 0.
        w.WriteListBegin();
        w.WriteString(u"a");
        w.WriteString(u"not a number");
        w.WriteListEnd();
    });
    TKeywordList back;
    EXPECT_THROW(Read(wrong, [&](tk::TReader& r) { back.ReadData(r); }), tk::EReadError);
    EXPECT_EQ(back.Count(), 0);
}

TEST(KeyListStreams, PropertiesAreStoredOnlyWithEntries) {
    tk::TMemoryStream s;
    RecordingFiler filer(s);
    TKeywordList kl;
    TStartStopKeyList ss;
    // The first round runs while both lists are empty. The properties are still defined then, but
    // with hasData false.
    kl.DefineProperties(&filer);
    ss.DefineProperties(&filer);
    kl.Add(u"x");
    ss.AddStartStopKey(u"a", u"b", 0, 0, 1, 0, 0, 0, false);
    kl.DefineProperties(&filer);
    ss.DefineProperties(&filer);
    // Equality of the whole vector also proves that neither list defines a further non-binary
    // property.
    const std::vector<std::pair<UnicodeString, bool>> want = {
        {u"Strings", false}, {u"Keys", false}, {u"Strings", true}, {u"Keys", true}};
    EXPECT_EQ(filer.defined, want);
}
