// Binary key-list files (".kbn"): a header string naming the kind of list, then the list's stream data
// and nothing after it, for keyword and start-stop lists of the plain and the extended classes. A file
// that is not such a list raises the key-list file error naming the file, never another error; the
// keys of one that loads write a file that reads back to the same keys and the same bytes.
#include "FuzzSupport.h"

#include "VelaMemo/dialogs/KeyListFiles.h"
#include "VelaMemo/highlighters/ExtHilit.h"

using namespace vela;

namespace {

TKeyListFiles Files(int kind) {
    switch (kind) {
    case 0:
        return TKeyListFiles(KeywordListClassOf(TKeywordList()));
    case 1:
        return TKeyListFiles(StartStopListClassOf(TStartStopKeyList()));
    case 2:
        return TKeyListFiles(KeywordListClassOf(TExtKeywordList()));
    default:
        return TKeyListFiles(StartStopListClassOf(TExtStartStopList()));
    }
}

std::string Written(const TKeyListFiles& files, const TKeyItems& items) {
    tk::TMemoryStream s;
    files.WriteBinary(items, s);
    return fuzz::Contents(s);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::TFuzzInput in(data, size);
    const TKeyListFiles files = Files(in.Byte() % 4);
    const std::string bytes = in.Rest();
    tk::TMemoryStream s;
    fuzz::Fill(s, bytes.data(), bytes.size());
    TKeyItems items;
    try {
        items = files.ReadBinary(s, u"fuzz.kbn");
    } catch (const EKeyListFileError& e) {
        if (e.FileName() != u"fuzz.kbn") fuzz::Diverged("file named by the error", e.FileName(), u"fuzz.kbn");
        return 0;
    }
    const std::string written = Written(files, items);
    tk::TMemoryStream back;
    fuzz::Fill(back, written.data(), written.size());
    const TKeyItems again = files.ReadBinary(back, u"again.kbn");
    if (Written(files, again) != written)
        fuzz::Diverged("keys written again", Written(files, again), written);
    return 0;
}
