// The ready highlighters by file type.
#include "VelaMemo/highlighters/CPPHilit.h"
#include "VelaMemo/highlighters/FileTypes.h"
#include "VelaMemo/highlighters/HtmlHighlight.h"
#include "VelaMemo/highlighters/OOPHilit.h"
#include "VelaMemo/highlighters/SQLHilit.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeinfo>

using namespace vela;

// Runs the two steps as a caller would: the extension gives a type name, and that name gives the
// highlighter.
TEST(FileTypes, ExtensionsChooseTheirHighlighter) {
    struct Case {
        const char16_t* ext;
        const char16_t* type;
        const std::type_info* cls;
    };
    // "H" and "SQL" show that the case of the extension doesn't matter. An unknown or empty
    // extension gives an empty type name, for which no highlighter is created.
    const Case cases[] = {
        {u"cpp", u"C++", &typeid(TCPPHighlighter)},     {u"H", u"C++", &typeid(TCPPHighlighter)},
        {u"pas", u"Object Pascal", &typeid(TOOPHighlighter)}, {u"SQL", u"SQL", &typeid(TSQLHighlighter)},
        {u"htm", u"HTML", &typeid(THtmlHighlighter)},   {u"xml", u"XML", &typeid(THtmlHighlighter)},
        {u"txt", u"", nullptr},                           {u"", u"", nullptr},
    };
    for (const Case& c : cases) {
        const UnicodeString type = FileTypeOfExtension(c.ext);
        EXPECT_EQ(type, c.type);
        std::unique_ptr<TVelaHighlighter> h(CreateHighlighterFor(type, nullptr));
        if (!c.cls) {
            EXPECT_FALSE(h);
            continue;
        }
        ASSERT_TRUE(h);
        // typeid on the object yields its dynamic class, so a base or derived class would not
        // pass.
        EXPECT_TRUE(typeid(*h) == *c.cls);
    }
    // HTML and XML share one class, so the table can't tell them apart; the syntax flag does.
    std::unique_ptr<TVelaHighlighter> xml(CreateHighlighterFor(u"XML", nullptr));
    EXPECT_TRUE(static_cast<THtmlHighlighter&>(*xml).XMLSyntax());
}
