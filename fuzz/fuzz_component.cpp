// Whole component streams: the signature, a control's class and name, its published properties, its
// defined properties ("Strings", "Keys") and any children. Reading creates the root by class name or
// fills a given control; a malformed stream raises the library's exception and leaks nothing, and a
// control that loads is consistent.
#include "FuzzSupport.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/toolkit/rtl/Filer.h"

#include <memory>

using namespace vela;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::TFuzzInput in(data, size);
    const bool intoInstance = in.Bool();
    const std::string bytes = in.Rest();
    tk::TMemoryStream s;
    fuzz::Fill(s, bytes.data(), bytes.size());
    if (intoInstance) {
        TVelaMemo memo;
        memo.SetUpdateMode(umImmediate);
        try {
            tk::ReadComponent(s, &memo);
        } catch (const tk::Exception&) {
        }
        memo.CheckIntegrity();
        memo.Finalize();
        return 0;
    }
    std::unique_ptr<tk::TComponent> root;
    try {
        root.reset(tk::ReadComponent(s, nullptr));
    } catch (const tk::Exception&) {
        return 0;
    }
    if (auto* memo = dynamic_cast<TVelaMemo*>(root.get())) {
        memo->CheckIntegrity();
        // What loaded writes out and reads back with the same text.
        tk::TMemoryStream out;
        tk::WriteComponent(out, memo);
        out.SetPosition(0);
        std::unique_ptr<tk::TComponent> back(tk::ReadComponent(out, nullptr));
        auto* copy = dynamic_cast<TVelaMemo*>(back.get());
        if (!copy || copy->Text() != memo->Text()) __builtin_trap();
        copy->CheckIntegrity();
        copy->Finalize();
        memo->Finalize();
    }
    return 0;
}
