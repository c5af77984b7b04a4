// Text streams into the store: 8-bit or 16-bit input with any breaks, NUL replacement, discarded
// trailing blanks and style codes. The loaded store must be consistent, and saving it and loading the
// result again must give the same text.
#include "FuzzSupport.h"

#include "VelaMemo/control/VelaMemo.h"

using namespace vela;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::Init();
    fuzz::TFuzzInput in(data, size);
    const uint8_t flags = in.Byte();
    const bool ascii = flags & 1;
    TVelaMemo memo;
    memo.SetUpdateMode(umImmediate);
    memo.SetWordWrap(flags & 2);
    memo.SetStaticFormat(flags & 4);
    memo.SetNullReplacement((flags & 8) ? u'?' : u'\0');
    TVelaMemoOptions options = memo.Options();
    if (flags & 16) options.Include(vmoDiscardTrailingSpaces);
    if (flags & 32) options.Include(vmoAutoLineBreak);
    memo.SetOptions(options);
    memo.SetLineBreak(static_cast<TVelaLineBreak>(in.Byte() & 3));
    const std::string bytes = in.Rest();
    tk::TMemoryStream s;
    fuzz::Fill(s, bytes.data(), bytes.size());
    try {
        memo.LoadFromStream(s, ascii);
    } catch (const tk::Exception&) {
    }
    memo.CheckIntegrity();
    const UnicodeString text = memo.Text();

    // What is saved loads back as the same text. Saving may strip the codes that style nothing and,
    // with them gone, the blanks they kept from the end of a paragraph; what is saved then is saved
    // again unchanged.
    const bool strip = flags & 64;
    memo.SetStripStrayCtrlCodes(strip);
    auto roundTrip = [&](TVelaMemo& from, TVelaMemo& to) {
        tk::TMemoryStream saved;
        from.SaveToStream(saved, false);
        saved.SetPosition(0);
        to.SetUpdateMode(umImmediate);
        to.SetStaticFormat(memo.StaticFormat());
        to.SetStripStrayCtrlCodes(strip);
        to.SetOptions(from.Options());
        to.LoadFromStream(saved, false);
        to.CheckIntegrity();
    };
    TVelaMemo again, third;
    roundTrip(memo, again);
    const bool lossy = strip || options.Contains(vmoDiscardTrailingSpaces);
    if (lossy ? fuzz::WithoutCodesAndTrailingBlanks(again.Text()) != fuzz::WithoutCodesAndTrailingBlanks(text)
              : again.Text() != text)
        fuzz::Diverged("text saved and loaded again", again.Text(), text);
    roundTrip(again, third);
    if (third.Text() != again.Text()) fuzz::Diverged("text saved a second time", third.Text(), again.Text());
    third.Finalize();
    memo.Finalize();
    again.Finalize();
    return 0;
}
