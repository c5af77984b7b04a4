/*
 * Links file extensions to type names and type names to new highlighter objects. The two steps
 * share only the name string, so a type added or renamed in the table needs the same exact
 * spelling in the factory's comparisons.
 */
#include "VelaMemo/highlighters/FileTypes.h"

#include "VelaMemo/highlighters/CPPHilit.h"
#include "VelaMemo/highlighters/HtmlHighlight.h"
#include "VelaMemo/highlighters/OOPHilit.h"
#include "VelaMemo/highlighters/SQLHilit.h"

#include <algorithm>

namespace vela {

// The table is built on the first call and then shared, so the returned reference stays usable
// after the call.
const std::vector<TvmFileType>& HighlightedFileTypes() {
    static const std::vector<TvmFileType> types = {
        {u"C++", {u"c", u"cc", u"cpp", u"cxx", u"c++", u"h", u"hh", u"hpp", u"hxx", u"h++", u"ipp", u"inl"}},
        {u"Object Pascal", {u"pas", u"pp", u"dpr", u"dpk", u"inc", u"lpr"}},
        {u"SQL", {u"sql"}},
        {u"HTML", {u"html", u"htm", u"xhtml", u"php", u"asp"}},
        {u"XML", {u"xml", u"xsl", u"xsd", u"svg"}},
    };
    return types;
}

UnicodeString FileTypeOfExtension(const UnicodeString& Ext) {
    UnicodeString ext = Ext;
    // Only A to Z are folded, by adding 32: "CPP" becomes "cpp" and finds "C++", while ".cpp"
    // keeps its dot and finds nothing.
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](char16_t c) { return c >= u'A' && c <= u'Z' ? char16_t(c + 32) : c; });
    for (const TvmFileType& t : HighlightedFileTypes())
        if (std::find(t.Extensions.begin(), t.Extensions.end(), ext) != t.Extensions.end()) return t.Name;
    return {};
}

TVelaHighlighter* CreateHighlighterFor(const UnicodeString& TypeName, tk::TComponent* AOwner) {
    if (TypeName == u"C++") return new TCPPHighlighter(AOwner);
    if (TypeName == u"Object Pascal") return new TOOPHighlighter(AOwner);
    if (TypeName == u"SQL") return new TSQLHighlighter(AOwner);
    // Both names share one class, and the flag switches its tag rules.
    if (TypeName == u"HTML" || TypeName == u"XML") {
        auto* h = new THtmlHighlighter(AOwner);
        h->SetXMLSyntax(TypeName == u"XML");
        return h;
    }
    return nullptr;
}

} // namespace vela
