// The string-list views read a file in any encoding, with or without a byte-order mark: the store stays
// consistent, and the text saved through the view in the encoding found reads back the same.
#include "FuzzSupport.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/control/VelaMemoStrings.h"
#include "VelaMemo/toolkit/rtl/Encoding.h"

using namespace vela;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::TFuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    tk::TEncoding* const encodings[] = {nullptr,
                                        tk::TEncoding::UTF8(),
                                        tk::TEncoding::Unicode(),
                                        tk::TEncoding::BigEndianUnicode(),
                                        tk::TEncoding::ASCII(),
                                        tk::TEncoding::Default(),
                                        tk::TEncoding::Latin1(),
                                        nullptr};
    tk::TEncoding* given = encodings[flags & 7];
    TVelaMemo memo;
    memo.SetUpdateMode(umImmediate);
    memo.SetWordWrap(flags & 8);
    memo.SetStaticFormat(flags & 16);
    TVelaMemoStrings* view = (flags & 32) ? static_cast<TVelaMemoStrings*>(memo.Lines())
                                          : static_cast<TVelaMemoStrings*>(memo.Paragraphs());
    const std::string bytes = in.Rest();
    tk::TMemoryStream s;
    fuzz::Fill(s, bytes.data(), bytes.size());
    try {
        view->LoadFromStream(s, given);
    } catch (const tk::Exception&) {
    }
    memo.CheckIntegrity();
    const UnicodeString text = memo.Text();
    const int32_t count = view->Count();
    for (int32_t i = 0; i < count; ++i) (void)view->Strings(i);

    view->SetWriteBOM(flags & 64);
    const bool strip = flags & 128;
    memo.SetStripStrayCtrlCodes(strip);
    tk::TMemoryStream saved;
    view->SaveToStream(saved);
    saved.SetPosition(0);
    TVelaMemo again;
    again.SetUpdateMode(umImmediate);
    again.SetStaticFormat(memo.StaticFormat());
    again.Paragraphs()->LoadFromStream(saved, (flags & 64) ? nullptr : memo.Encoding());
    again.CheckIntegrity();
    // A lossy 8-bit encoding may not carry every character the file decoded to.
    const tk::TEncoding* e = memo.Encoding();
    const bool lossless =
        e == tk::TEncoding::UTF8() || e == tk::TEncoding::Unicode() || e == tk::TEncoding::BigEndianUnicode();
    // Saving may strip the codes that style nothing.
    // A text beginning with a zero-width no-break space saved without a mark reads as a marked file.
    const UnicodeString written = strip ? fuzz::WithoutStyleCodes(text) : text;
    const bool markLike = !(flags & 64) && !written.empty() && written[0] == u'\xFEFF';
    if (lossless && !markLike &&
        (strip ? fuzz::WithoutStyleCodes(again.Text()) != fuzz::WithoutStyleCodes(text)
               : again.Text() != text))
        fuzz::Diverged("text saved through the view and loaded again", again.Text(), text);
    memo.Finalize();
    again.Finalize();
    return 0;
}
