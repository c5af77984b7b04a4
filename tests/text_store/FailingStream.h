// A memory stream for the load tests that fails once a given number of bytes were read.
#pragma once

#include "VelaMemo/toolkit/rtl/Streams.h"
#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <cstdint>
#include <string>

namespace vela::test {

class TFailingStream : public tk::TStringStream {
public:
    TFailingStream(const std::string& bytes, int64_t failAt) : tk::TStringStream(bytes), fFailAt(failAt) {}
    int32_t Read(void* buffer, int32_t count) override {
        if (Position() + count > fFailAt) throw tk::Exception(u"read error");
        return tk::TStringStream::Read(buffer, count);
    }

private:
    int64_t fFailAt;
};

} // namespace vela::test
