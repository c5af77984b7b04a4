// The zlib container and the deflate compressed format, both directions, through zlib.
#include "VelaMemo/toolkit/graphics/GraphicsBackend.h"
#include "VelaMemo/toolkit/graphics/ImageCodecs.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

namespace tk {

namespace {

[[noreturn]] void Corrupt() {
    throw EInvalidGraphic(std::string_view("Corrupt compressed image data"));
}

// zlib counts in unsigned int; longer buffers go through in slices of this size.
constexpr size_t kSlice = size_t(1) << 30;

} // namespace

uint32_t Crc32(const unsigned char* data, size_t size, uint32_t crc) {
    return uint32_t(crc32_z(crc, data, size));
}

uint32_t Adler32(const unsigned char* data, size_t size, uint32_t adler) {
    return uint32_t(adler32_z(adler, data, size));
}

std::string ZlibInflate(const std::string& data, size_t maxOutput) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw EOutOfMemory("Out of memory");
    std::string out;
    const auto* next = reinterpret_cast<const Bytef*>(data.data());
    size_t inLeft = data.size();
    int rc = Z_OK;
    // The output grows by doubling; one byte beyond maxOutput is room enough to tell that it is exceeded.
    const size_t limit = maxOutput == SIZE_MAX ? maxOutput : maxOutput + 1;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0) {
            z.next_in = const_cast<Bytef*>(next);
            z.avail_in = uInt(std::min(inLeft, kSlice));
            next += z.avail_in;
            inLeft -= z.avail_in;
        }
        if (out.size() >= limit) break;
        const size_t have = out.size();
        const size_t room = std::min({std::max<size_t>(have, 4096), limit - have, kSlice});
        out.resize(have + room);
        z.next_out = reinterpret_cast<Bytef*>(&out[have]);
        z.avail_out = uInt(room);
        rc = inflate(&z, Z_NO_FLUSH);
        out.resize(have + room - z.avail_out);
        // A stream that ends early (no input left, no progress) is as corrupt as a bad code.
        const bool starved = rc == Z_BUF_ERROR && z.avail_in == 0 && inLeft == 0;
        if (rc == Z_NEED_DICT || rc == Z_DATA_ERROR || rc == Z_MEM_ERROR || rc == Z_STREAM_ERROR || starved)
            break;
    }
    inflateEnd(&z);
    if (rc == Z_MEM_ERROR) throw EOutOfMemory("Out of memory");
    if (rc != Z_STREAM_END || out.size() > maxOutput) Corrupt();
    return out;
}

std::string ZlibDeflate(const std::string& data) {
    z_stream z{};
    if (deflateInit(&z, Z_DEFAULT_COMPRESSION) != Z_OK) throw EOutOfMemory("Out of memory");
    std::string out;
    const auto* next = reinterpret_cast<const Bytef*>(data.data());
    size_t inLeft = data.size();
    int rc = Z_OK;
    while (rc != Z_STREAM_END) {
        if (z.avail_in == 0 && inLeft) {
            z.next_in = const_cast<Bytef*>(next);
            z.avail_in = uInt(std::min(inLeft, kSlice));
            next += z.avail_in;
            inLeft -= z.avail_in;
        }
        const size_t have = out.size();
        const size_t room = std::min<size_t>(deflateBound(&z, z.avail_in) + 64, kSlice);
        out.resize(have + room);
        z.next_out = reinterpret_cast<Bytef*>(&out[have]);
        z.avail_out = uInt(room);
        rc = deflate(&z, inLeft ? Z_NO_FLUSH : Z_FINISH);
        out.resize(have + room - z.avail_out);
        if (rc == Z_STREAM_ERROR) break;
    }
    deflateEnd(&z);
    if (rc != Z_STREAM_END) throw EOutOfMemory("Out of memory");
    return out;
}

} // namespace tk
