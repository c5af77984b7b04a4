/*
 * Captures what an exporter saves to a stream as a byte string, and converts UTF-16 text to UTF-8.
 */
#include "ExportFixture.h"

#include "VelaMemo/toolkit/rtl/Streams.h"

namespace vela::test {

std::string SavedBytes(TVelaToFormattedText& exporter, bool utf8, bool preamble) {
    tk::TStringStream stream;
    exporter.SaveToStream(stream, utf8, preamble);
    return stream.Bytes();
}

std::string Utf8(const UnicodeString& s) {
    return tk::UnicodeToUtf8(s);
}

} // namespace vela::test
