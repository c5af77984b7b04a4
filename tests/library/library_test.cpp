// One call registers the whole library: every component by class name, the companions on the palette
// page, and it can be called twice.
#include "VelaMemo/library/VelaLibrary.h"

#include "VelaMemo/toolkit/rtl/Component.h"

#include <gtest/gtest.h>

TEST(VelaLibrary, RegistersEveryComponentOnce) {
    vela::RegisterVelaMemoLibrary();
    vela::RegisterVelaMemoLibrary();
    struct Case {
        const char16_t* name;
        const char16_t* page;
    };
    const Case cases[] = {
        {u"TVelaMemo", u""},           {u"TCPPHighlighter", u""},       {u"TNumberHighlighter", u"VelaMemo"},
        {u"TvmCollapseHandler", u"VelaMemo"}, {u"TVelaGutter", u"VelaMemo"}, {u"TVelaToHTML", u"VelaMemo"},
        {u"TVelaToRTF", u"VelaMemo"},   {u"TVelaMemoPrinter", u"VelaMemo"}, {u"TURLHighlighter", u"VelaMemo"},
        {u"TRegExHighlighter", u"VelaMemo"}, {u"TSQLHighlighter", u""},   {u"THtmlHighlighter", u""},
    };
    for (const Case& c : cases) {
        const std::u16string name(c.name);
        EXPECT_TRUE(tk::GetClass(name)) << std::string(name.begin(), name.end());
        EXPECT_EQ(tk::PalettePageOf(name), c.page) << std::string(name.begin(), name.end());
    }
}
