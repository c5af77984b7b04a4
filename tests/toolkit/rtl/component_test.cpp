/*
 * Exercises component ownership, naming, removal links, the designing flag and creation by class
 * name. Two helper components make hidden effects visible: one appends its name to a log when
 * destroyed, the other clears its raw link when told that the target is going. The log is a
 * file-level string, so a test that reads it has to clear it first. Components created with an
 * owner are left for that owner to free, while those without one are deleted by the test.
 */
#include "VelaMemo/toolkit/rtl/Component.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace tk;

namespace {

std::string gLog;

// Logs its destruction and whether an owner being destroyed had flagged it.
class TProbe : public TComponent {
public:
    using TComponent::TComponent;
    // The name and state can still be read here because the base destructor runs after this body.
    ~TProbe() override {
        gLog += UnicodeToUtf8(Name());
        if (ComponentState() & csDestroying) gLog += "*";
        gLog += " ";
    }
};

// Holds a raw link to another component and drops it when told of its removal.
class TLinker : public TComponent {
public:
    using TComponent::TComponent;
    TComponent* link = nullptr;
    void SetLink(TComponent* c) {
        link = c;
        if (c) c->FreeNotification(this);
    }
    // The link is only compared as a pointer value, because the target is already being torn down.
    void Notification(TComponent* c, TOperation op) override {
        TComponent::Notification(c, op);
        if (op == opRemove && c == link) link = nullptr;
    }
};

} // namespace

TEST(Component, OwnerFreesWhatItOwns) {
    gLog.clear();
    auto* root = new TProbe(nullptr);
    root->SetName(u"root");
    auto* a = new TProbe(root);
    a->SetName(u"a");
    auto* b = new TProbe(root);
    b->SetName(u"b");
    (new TProbe(a))->SetName(u"a1");
    EXPECT_EQ(root->ComponentCount(), 2);
    EXPECT_EQ(root->FindComponent(u"B"), b);
    EXPECT_EQ(b->ComponentIndex(), 1);
    delete b; // leaves its owner
    EXPECT_EQ(root->ComponentCount(), 1);
    // With b gone, 0 is the only valid index.
    EXPECT_THROW(root->Components(1), ERangeError);
    delete root;
    // b was deleted directly, so it has no star. The body of root's destructor logs before its
    // base part frees the children, so root precedes a, and a precedes its own child a1; both
    // children carry the flag.
    EXPECT_EQ(gLog, "b root a* a1* ");
}

TEST(Component, NamesAreIdentifiersUniqueInTheOwner) {
    TComponent root(nullptr);
    auto* a = new TComponent(&root);
    auto* b = new TComponent(&root);
    a->SetName(u"Memo1");
    struct Case {
        UnicodeString name;
        const char16_t* message;
    } cases[] = {
        {u"memo1", u"A component named memo1 already exists"},
        {u"1abc", u"'1abc' is not a valid component name"},
        {u"a b", u"'a b' is not a valid component name"},
    };
    for (const auto& c : cases) {
        try {
            b->SetName(c.name);
            // Reached only if SetName accepted the bad name.
            ADD_FAILURE() << UnicodeToUtf8(c.name);
        } catch (const EComponentError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    a->SetName(u"MEMO1"); // renaming to itself in another case is fine
    b->SetName(u"_x2");
    EXPECT_EQ(b->Name(), u"_x2");
}

TEST(Component, LinksAreClearedWhenTheTargetGoes) {
    TComponent form(nullptr);
    auto* linker = new TLinker(&form);
    auto* sibling = new TComponent(&form);
    linker->link = sibling; // no free notification: the owner's removal broadcast still reaches it
    delete sibling;
    EXPECT_EQ(linker->link, nullptr);

    auto* other = new TComponent(nullptr); // in no common owner
    // These two share no owner that could broadcast the removal, so the link is cleared only
    // because SetLink asked for a free notification.
    linker->SetLink(other);
    delete other;
    EXPECT_EQ(linker->link, nullptr);

    auto* again = new TComponent(nullptr);
    linker->SetLink(again);
    delete linker; // the target must forget the dead client
    // Had the registration stayed behind, this delete would notify the freed linker.
    delete again;
}

TEST(Component, StateFlagsAndDesigning) {
    TComponent root(nullptr);
    auto* child = new TComponent(&root);
    // The flag must reach children that are already owned, and clearing it later must reach them
    // too.
    root.SetDesigning(true);
    EXPECT_TRUE(child->ComponentState() & csDesigning);
    auto* late = new TComponent(&root); // joins a designing owner
    EXPECT_TRUE(late->ComponentState() & csDesigning);
    root.SetDesigning(false);
    EXPECT_FALSE(late->ComponentState() & csDesigning);
}

namespace {
class TRegisteredA : public TComponent {
public:
    using TComponent::TComponent;
};
class TRegisteredB : public TComponent {
public:
    using TComponent::TComponent;
};
} // namespace

TEST(Component, RegistriesCreateByClassNameAndListThePalette) {
    RegisterComponents(u"Test page", {ClassOf<TRegisteredA>(), ClassOf<TRegisteredB>()});
    RegisterComponents(u"Test page", {ClassOf<TRegisteredA>()}); // once per page
    const auto page = PaletteComponents(u"Test page");
    // Stops the test on a wrong count, since page[0] below must exist.
    ASSERT_EQ(page.size(), 2u);
    EXPECT_EQ(page[0].name, u"TRegisteredA");
    EXPECT_EQ(PalettePageOf(u"tregisteredb"), u"Test page");
    const auto pages = PalettePages();
    EXPECT_NE(std::find(pages.begin(), pages.end(), u"Test page"), pages.end());

    TComponent owner(nullptr);
    // The lookup ignores case, yet ClassName reports the spelling of the class itself. The new
    // object belongs to owner, which frees it.
    TComponent* c = CreateComponent(u"tregisteredb", &owner);
    EXPECT_NE(dynamic_cast<TRegisteredB*>(c), nullptr);
    EXPECT_EQ(c->Owner(), &owner);
    EXPECT_EQ(c->ClassName(), u"TRegisteredB");
    try {
        FindClass(u"TNoSuchThing");
        ADD_FAILURE();
    } catch (const EClassNotFound& e) {
        EXPECT_EQ(e.Message(), u"Class TNoSuchThing not found");
    }
}
