// Both key lists read from their two forms: the ini text ("key=numbers," lines) and the component
// stream ("Strings" for keywords, "Keys" for start-stop keys). A malformed form raises the library's
// exception; what loads writes out again, and reading what was written gives the same form.
#include "FuzzSupport.h"

#include "VelaMemo/highlighting/KeywordList.h"
#include "VelaMemo/highlighting/StartStopKeyList.h"
#include "VelaMemo/toolkit/rtl/Filer.h"
#include "VelaMemo/toolkit/rtl/StringList.h"
#include "VelaMemo/toolkit/rtl/SysUtils.h"

using namespace vela;

namespace {

template <class List> UnicodeString IniForm(const List& list) {
    tk::TStringList out;
    list.SaveToIniStrings(&out);
    return out.Text();
}

template <class List> std::string StreamForm(const List& list) {
    tk::TMemoryStream s;
    {
        tk::TWriter w(s);
        list.WriteData(w);
    }
    return fuzz::Contents(s);
}

template <class List> void ReadStream(List& list, const std::string& bytes) {
    tk::TMemoryStream s;
    fuzz::Fill(s, bytes.data(), bytes.size());
    tk::TReader r(s);
    list.ReadData(r);
}

template <class List> void Check(bool ini, const std::string& bytes) {
    List list;
    try {
        if (ini) {
            tk::TStringList lines;
            lines.SetText(tk::Utf8ToUnicode(bytes));
            list.LoadFromIniStrings(&lines);
        } else {
            ReadStream(list, bytes);
        }
    } catch (const tk::Exception&) {
        return;
    }
    // Both forms written from what loaded read back to the same forms. The ini form is one line per
    // key, so only keys read from lines (no break, no separator past the first character) carry over
    // through it.
    const std::string streamForm = StreamForm(list);
    List fromStream;
    ReadStream(fromStream, streamForm);
    if (StreamForm(fromStream) != streamForm)
        fuzz::Diverged("stream form read back", StreamForm(fromStream), streamForm);
    if (!ini) return;
    const UnicodeString iniForm = IniForm(list);
    List fromIni;
    tk::TStringList lines;
    lines.SetText(iniForm);
    fromIni.LoadFromIniStrings(&lines);
    if (IniForm(fromIni) != iniForm) fuzz::Diverged("ini form read back", IniForm(fromIni), iniForm);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::TFuzzInput in(data, size);
    const uint8_t form = in.Byte();
    const std::string bytes = in.Rest();
    if (form & 2)
        Check<TStartStopKeyList>(form & 1, bytes);
    else
        Check<TKeywordList>(form & 1, bytes);
    return 0;
}
