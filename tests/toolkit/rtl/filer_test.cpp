/*
 * Tests the binary format for components, from single tagged values up to whole trees. The test
 * widget publishes properties of several kinds, a link to another widget and a nested object, and
 * adds a string list and a raw blob. WriteComponent turns a tree into bytes, and ReadComponent
 * rebuilds it by looking up class names, so the widget has to be registered before a read. Writer
 * and reader work on the same stream in the value tests, so the position must be set back between
 * them.
 */
#include "VelaMemo/toolkit/rtl/Filer.h"
#include "VelaMemo/toolkit/rtl/Properties.h"
#include "VelaMemo/toolkit/rtl/StringList.h"

#include <gtest/gtest.h>

#include <random>

using namespace tk;
using namespace std::string_literals;

namespace {

enum class TShape { stBox, stRound, stDiamond };

// A nested persistent object stored as "Style.Size" and "Style.Face".
class TStyle : public TPersistent {
public:
    int32_t Size() const { return fSize; }
    void SetSize(int32_t v) { fSize = v; }
    const UnicodeString& Face() const { return fFace; }
    void SetFace(const UnicodeString& v) { fFace = v; }
    // The last argument of each entry is the default. It must match the field's initial value: a
    // value equal to the default is not stored, so a fresh object has to start out with it.
    const TPropertyTable* PublishedProperties() const override {
        static const TPropertyTable table{nullptr,
                                          {Property(u"Size", &TStyle::Size, &TStyle::SetSize, 10),
                                           Property(u"Face", &TStyle::Face, &TStyle::SetFace, u"Sans")}};
        return &table;
    }

private:
    int32_t fSize = 10;
    UnicodeString fFace = u"Sans";
};

// A component with published properties of every kind, a defined string list and a binary blob.
class TWidget : public TComponent {
public:
    using TComponent::TComponent;
    int32_t Width() const { return fWidth; }
    // A negative width raises, which gives the tests a setter that fails in the middle of a read.
    // loadingSeen records whether csLoading was set during the latest accepted call.
    void SetWidth(int32_t v) {
        if (v < 0) throw ERangeError();
        fWidth = v;
        loadingSeen = ComponentState() & csLoading;
    }
    bool Visible() const { return fVisible; }
    void SetVisible(bool v) { fVisible = v; }
    const UnicodeString& Caption() const { return fCaption; }
    void SetCaption(const UnicodeString& v) { fCaption = v; }
    TShape Shape() const { return fShape; }
    void SetShape(TShape v) { fShape = v; }
    int64_t Big() const { return fBig; }
    void SetBig(int64_t v) { fBig = v; }
    bool ExtraLong() const { return fExtraLong; }
    void SetExtraLong(bool v) { fExtraLong = v; }
    TWidget* Buddy() const { return fBuddy; }
    void SetBuddy(TWidget* w) { fBuddy = w; }
    // Hands out the embedded object itself, so changes are made in place. The widget keeps
    // ownership.
    TStyle* Style() const { return const_cast<TStyle*>(&fStyle); }

    TStringList items;
    std::string blob;
    bool loadingSeen = false;
    int loadedCalls = 0;

    // The first element links to the base class's table, so inherited properties are covered too.
    // The table is static and shared by all widgets, so it may hold accessors and defaults but
    // nothing that belongs to one object.
    const TPropertyTable* PublishedProperties() const override {
        static const TPropertyTable table{
            TComponent::PublishedProperties(),
            {Property(u"Width", &TWidget::Width, &TWidget::SetWidth, 100),
             Property(u"Visible", &TWidget::Visible, &TWidget::SetVisible, true),
             Property(u"Caption", &TWidget::Caption, &TWidget::SetCaption, u""),
             Property(u"Shape", &TWidget::Shape, &TWidget::SetShape, TShape::stBox),
             Property(u"Big", &TWidget::Big, &TWidget::SetBig, 0),
             // a name longer than any value type code
             Property(u"AnExtraLongPropertyNameHere", &TWidget::ExtraLong, &TWidget::SetExtraLong, false),
             ComponentProperty(u"Buddy", &TWidget::Buddy, &TWidget::SetBuddy),
             PersistentProperty(u"Style", &TWidget::Style)}};
        return &table;
    }
    // Adds data that no published property covers. The final argument is false for an empty blob,
    // so there is then nothing to write.
    void DefineProperties(TFiler* filer) override {
        TComponent::DefineProperties(filer);
        items.DefineProperties(filer);
        filer->DefineBinaryProperty(
            u"Blob",
            [this](TStream& s) {
                // The size of the stream passed in is taken as the length of the blob, and the
                // string must have that length before ReadBuffer fills it.
                blob.resize(static_cast<size_t>(s.Size()));
                s.ReadBuffer(blob.data(), static_cast<int32_t>(blob.size()));
            },
            [this](TStream& s) { s.WriteBuffer(blob.data(), static_cast<int32_t>(blob.size())); },
            !blob.empty());
    }
    // Counted so that a test can show that each component gets this call exactly once.
    void Loaded() override {
        TComponent::Loaded();
        ++loadedCalls;
    }

private:
    int32_t fWidth = 100;
    bool fVisible = true;
    UnicodeString fCaption;
    TShape fShape = TShape::stBox;
    int64_t fBig = 0;
    bool fExtraLong = false;
    TWidget* fBuddy = nullptr;
    TStyle fStyle;
};

// Constructing the file-level object below registers the class at start-up, so the reader can
// create a TWidget from the name in a stream.
struct Registered {
    Registered() { RegisterClass<TWidget>(); }
} registered;

std::string Bytes(TMemoryStream& s) {
    return std::string(static_cast<char*>(s.Memory()), s.Size());
}

std::string Stored(TComponent* c) {
    TMemoryStream s;
    WriteComponent(s, c);
    return Bytes(s);
}

} // namespace

TEST(Filer, IntegersTakeTheSmallestFormAndStringsTheirOwnEncoding) {
    // Each value is a type byte followed by the number, low byte first. 127 still fits a signed
    // byte, while 128 needs two and becomes 03 80 00. 40000 is 0x9C40, above the signed 16-bit
    // limit of 32767, so it takes four bytes: 40 9C 00 00.
    struct Case {
        int64_t v;
        std::string bytes;
    } ints[] = {
        {0, "\x02\x00"s},
        {-128, "\x02\x80"s},
        {127, "\x02\x7F"s},
        {128, "\x03\x80\x00"s},
        {-129, "\x03\x7F\xFF"s},
        {40000, "\x04\x40\x9C\x00\x00"s},
        {-2147483647 - 1, "\x04\x00\x00\x00\x80"s},
        {int64_t(1) << 40, "\x13\x00\x00\x00\x00\x00\x01\x00\x00"s},
    };
    for (const auto& c : ints) {
        TMemoryStream s;
        TWriter(s).WriteInteger(c.v);
        EXPECT_EQ(Bytes(s), c.bytes) << c.v;
        s.SetPosition(0);
        EXPECT_EQ(TReader(s).ReadInt64(), c.v);
    }
    const UnicodeString lone = u"a" + UnicodeString(1, char16_t(0xDC00));
    // The writer picks the form from the content: short ASCII, long ASCII, other text as UTF-8,
    // and a wide form for a lone surrogate, which valid UTF-8 cannot express.
    struct StrCase {
        UnicodeString s;
        TValueType type;
    } strs[] = {{u"abc", vaString},
                {UnicodeString(300, u'x'), vaLString},
                {u"caf\u00E9 \U0001F600", vaUTF8String},
                {lone, vaWString}};
    for (const auto& c : strs) {
        TMemoryStream s;
        TWriter w(s);
        w.WriteListBegin();
        w.WriteString(c.s);
        // The boolean acts as a guard: it reads back correctly only if the string before it
        // consumed exactly its own bytes.
        w.WriteBoolean(true);
        w.WriteListEnd();
        s.SetPosition(0);
        TReader r(s);
        r.ReadListBegin();
        // NextValue only looks ahead, so ReadString still finds the type byte. EndOfList likewise
        // leaves the end marker for ReadListEnd.
        EXPECT_EQ(r.NextValue(), c.type);
        EXPECT_EQ(r.ReadString(), c.s);
        EXPECT_TRUE(r.ReadBoolean());
        EXPECT_TRUE(r.EndOfList());
        r.ReadListEnd();
    }
}

TEST(Filer, ReadingTheWrongTypeOrPastTheEndRaises) {
    TMemoryStream s;
    TWriter w(s);
    w.WriteInteger(5);
    w.WriteInteger(int64_t(1) << 40);
    s.SetPosition(0);
    TReader r(s);
    EXPECT_THROW(r.ReadString(), EReadError);
    // The integer 5 takes two bytes, its type and its value, so offset 2 is where the 64-bit one
    // starts.
    s.SetPosition(2);
    EXPECT_THROW(r.ReadInteger(), EReadError); // 64-bit value for a 32-bit read
    s.SetPosition(s.Size());
    // The answer depends on the next byte, so with no byte left the call raises instead of
    // reporting an end.
    EXPECT_THROW(r.EndOfList(), EReadError);
    // The four length bytes read as 0x7FFFFFFF with no data behind them. This must end in a read
    // error like any other short stream.
    TStringStream huge(std::string("\x0C\xFF\xFF\xFF\x7F", 5)); // a length far beyond the data
    EXPECT_THROW(TReader(huge).ReadString(), EReadError);
}

TEST(Filer, ComponentTreeRoundTripStoresOnlyWhatDiffersFromDefaults) {
    TWidget root(nullptr);
    root.SetName(u"Form1");
    // The width is still its default of 100, so not even the property name is stored.
    EXPECT_EQ(Stored(&root).find("Width"), std::string::npos);

    root.SetWidth(300);
    root.SetVisible(false);
    root.SetCaption(u"T\u00EEtle");
    root.SetShape(TShape::stDiamond);
    root.SetBig(int64_t(1) << 33);
    root.SetExtraLong(true);
    root.Style()->SetSize(14);
    root.items.SetText(u"one\r\n\r\nthree");
    root.blob = std::string("\0\1\2", 3);
    auto* child = new TWidget(&root);
    child->SetName(u"Child");
    child->SetTag(-7);
    // The two links point at each other. The root's properties come before its children in the
    // stream, so its Buddy names a component that does not exist yet when it is read.
    root.SetBuddy(child);
    child->SetBuddy(&root);

    const std::string bytes = Stored(&root);
    // Only the size of the nested style was changed, so its face must be missing from the stream.
    for (const char* absent : {"Style.Face", "Visible\x09"}) EXPECT_EQ(bytes.find(absent), std::string::npos);
    for (const char* present : {"Style.Size", "Strings", "Blob", "Buddy"})
        EXPECT_NE(bytes.find(present), std::string::npos) << present;

    TStringStream in(bytes);
    // With no root passed in, the result is a new object that the caller has to free.
    std::unique_ptr<TComponent> back(ReadComponent(in, nullptr));
    auto* w = dynamic_cast<TWidget*>(back.get());
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Name(), u"Form1");
    EXPECT_EQ(w->Width(), 300);
    EXPECT_FALSE(w->Visible());
    EXPECT_EQ(w->Caption(), u"T\u00EEtle");
    EXPECT_EQ(w->Shape(), TShape::stDiamond);
    EXPECT_EQ(w->Big(), int64_t(1) << 33);
    EXPECT_TRUE(w->ExtraLong());
    EXPECT_EQ(w->Style()->Size(), 14);
    EXPECT_EQ(w->Style()->Face(), u"Sans");
    // The blank line in the middle survives, and the last line gains the break it lacked.
    EXPECT_EQ(w->items.Text(), u"one\r\n\r\nthree\r\n");
    EXPECT_EQ(w->blob, std::string("\0\1\2", 3));
    ASSERT_EQ(w->ComponentCount(), 1);
    auto* c = dynamic_cast<TWidget*>(w->Components(0));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Tag(), -7);
    EXPECT_EQ(w->Buddy(), c); // links resolved once the tree is read
    EXPECT_EQ(c->Buddy(), w);
    EXPECT_TRUE(w->loadingSeen);
    EXPECT_EQ(w->loadedCalls, 1);
    EXPECT_EQ(c->loadedCalls, 1);
    EXPECT_EQ(w->ComponentState() & (csLoading | csReading), 0);
    // Writing the copy again and comparing bytes also catches differences that the single checks
    // above do not look at.
    EXPECT_EQ(Stored(w), bytes);

    // reading into an existing root reuses its same-named child
    TStringStream again(bytes);
    ReadComponent(again, w);
    EXPECT_EQ(w->ComponentCount(), 1);
    // The count alone could not tell a reused child from one replaced by a namesake; the pointer
    // can.
    EXPECT_EQ(w->Components(0), c);
}

TEST(Filer, DamagedStreamsRaiseReadErrorAndLeakNothing) {
    TWidget root(nullptr);
    root.SetName(u"Form1");
    root.SetCaption(u"caption");
    root.items.SetText(u"a\r\nb");
    root.blob = "xyz";
    auto* child = new TWidget(&root);
    child->SetName(u"Child");
    child->SetWidth(5);
    root.SetBuddy(child);
    const std::string bytes = Stored(&root);

    // Tries each proper prefix, from the empty stream to one that lacks just the last byte.
    for (size_t n = 0; n < bytes.size(); ++n) {
        TStringStream in(bytes.substr(0, n));
        EXPECT_THROW(ReadComponent(in, nullptr), EReadError) << "cut at " << n;
    }
    // The fixed seed repeats the same damage on each run, so a failure can be reproduced.
    std::mt19937 rng(7);
    for (int i = 0; i < 2000; ++i) {
        std::string bad = bytes;
        // Positions may coincide and a byte may be replaced by itself, so some copies remain
        // readable.
        for (int k = 0; k < 3; ++k) bad[rng() % bad.size()] = static_cast<char>(rng());
        TStringStream in(bad);
        try {
            // A copy that still loads is simply freed. An exception of another type is not caught
            // below and fails the test.
            delete ReadComponent(in, nullptr);
        } catch (const EReadError&) {
        }
    }
}

TEST(Filer, SetterAndUnknownPropertyErrorsBecomeReadErrors) {
    // Builds the stream by hand for a single widget: signature, class name, object name, one
    // property with its value, then one end marker for the properties and one for the children.
    auto streamWith = [](const char* prop, int64_t value) {
        TMemoryStream s;
        TWriter w(s);
        w.WriteSignature();
        w.WriteStr(u"TWidget");
        w.WriteStr(u"W");
        w.WriteStr(U(prop));
        w.WriteInteger(value);
        w.WriteListEnd();
        w.WriteListEnd();
        return Bytes(s);
    };
    TStringStream bad(streamWith("Width", -1));
    try {
        ReadComponent(bad, nullptr);
        ADD_FAILURE();
    } catch (const EReadError& e) {
        // The tail is the message of the ERangeError thrown by SetWidth; the reader puts the class
        // and property in front of it.
        EXPECT_EQ(e.Message(), u"Error reading TWidget.Width: List index out of bounds");
    }
    TStringStream unknown(streamWith("Height", 1));
    try {
        ReadComponent(unknown, nullptr);
        ADD_FAILURE();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), u"Property Height does not exist");
    }
    TStringStream skipped(streamWith("Height", 1));
    TReader r(skipped);
    // Returning true makes the reader skip the unknown property and finish the object instead of
    // raising.
    r.OnError = [](TReader&, const UnicodeString&) { return true; };
    std::unique_ptr<TComponent> w(r.ReadRootComponent(nullptr));
    EXPECT_EQ(w->Name(), u"W");
}
