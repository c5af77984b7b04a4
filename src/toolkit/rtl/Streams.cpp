/*
 * Moves bytes between callers, heap memory and POSIX file descriptors. The base stream builds its
 * helpers on Read, Write and Seek: ReadBuffer and WriteBuffer loop over short transfers until the
 * count is met or raise, and CopyFrom chains the two. Memory streams share a data pointer, size
 * and position, with capacity kept apart from size so that growth is cheap. The file stream wraps
 * one descriptor, retries reads and writes interrupted by signals and reports other failures there
 * as 0 bytes, which the base helpers turn into exceptions. The string stream converts between
 * UTF-16 text and UTF-8 bytes on the way in and out.
 */
#include "VelaMemo/toolkit/rtl/Streams.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tk {

// ---- TStream ----

void TStream::SetSize(int64_t) {}

// Measures by seeking to the end and back, so it needs a seekable stream and moves the position
// for a moment.
int64_t TStream::Size() {
    const int64_t pos = Seek(0, TSeekOrigin::soCurrent);
    const int64_t size = Seek(0, TSeekOrigin::soEnd);
    Seek(pos, TSeekOrigin::soBeginning);
    return size;
}

void TStream::ReadBuffer(void* buffer, int32_t count) {
    auto* p = static_cast<char*>(buffer);
    while (count > 0) {
        const int32_t got = Read(p, count);
        // Zero stands for both end of data and failure. Bytes read before that stay in the buffer,
        // and the stream position stays advanced.
        if (got <= 0) throw EReadError(u"Stream read error");
        p += got, count -= got;
    }
}

void TStream::WriteBuffer(const void* buffer, int32_t count) {
    auto* p = static_cast<const char*>(buffer);
    while (count > 0) {
        const int32_t put = Write(p, count);
        if (put <= 0) throw EWriteError(u"Stream write error");
        p += put, count -= put;
    }
}

// A nonzero count copies from the current position of source; only 0 rewinds it. 150000 bytes
// travel as 65536, 65536 and 18928.
int64_t TStream::CopyFrom(TStream& source, int64_t count) {
    if (count == 0) {
        source.SetPosition(0);
        count = source.Size();
    }
    const int64_t total = count;
    char buf[64 * 1024];
    while (count > 0) {
        const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, sizeof buf));
        source.ReadBuffer(buf, n);
        WriteBuffer(buf, n);
        count -= n;
    }
    return total;
}

// ---- TCustomMemoryStream ----

int32_t TCustomMemoryStream::Read(void* buffer, int32_t count) {
    if (count <= 0 || fPosition < 0 || fPosition >= fSize) return 0;
    const int32_t n = static_cast<int32_t>(std::min<int64_t>(count, fSize - fPosition));
    std::memcpy(buffer, fData + fPosition, n);
    fPosition += n;
    return n;
}

// Does not clamp: the position may end up negative or past the end, so Read and Write check it
// themselves. With size 10, soEnd and -4 give 6.
int64_t TCustomMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
    switch (origin) {
    case TSeekOrigin::soBeginning:
        fPosition = offset;
        break;
    case TSeekOrigin::soCurrent:
        fPosition += offset;
        break;
    case TSeekOrigin::soEnd:
        fPosition = fSize + offset;
        break;
    }
    return fPosition;
}

void TCustomMemoryStream::SaveToStream(TStream& stream) {
    if (fSize > 0) stream.WriteBuffer(fData, static_cast<int32_t>(fSize));
}

void TCustomMemoryStream::SaveToFile(const UnicodeString& fileName) {
    TFileStream f(fileName, fmCreate);
    SaveToStream(f);
}

void TCustomMemoryStream::SetPointer(void* data, int64_t size) {
    fData = static_cast<char*>(data);
    fSize = size;
}

// ---- TMemoryStream ----

TMemoryStream::~TMemoryStream() {
    std::free(fData);
}

void TMemoryStream::SetCapacity(int64_t newCapacity) {
    if (newCapacity == fCapacity) return;
    if (newCapacity == 0) {
        std::free(fData);
        fData = nullptr;
    } else {
        void* p = std::realloc(fData, static_cast<size_t>(newCapacity));
        // A failed realloc leaves the old block allocated, so fData must keep pointing to it until
        // the result is checked.
        if (!p) throw EOutOfMemory(u"Out of memory while expanding memory stream");
        fData = static_cast<char*>(p);
    }
    fCapacity = newCapacity;
}

void TMemoryStream::SetSize(int64_t newSize) {
    if (newSize < 0) newSize = 0;
    // Grows by at least half to keep repeated small writes cheap: at capacity 1000, a request for
    // 1001 allocates 1500 and one for 4000 allocates 4000. Shrinking keeps the block; Clear frees
    // it.
    if (newSize > fCapacity) SetCapacity(std::max(newSize, fCapacity + fCapacity / 2));
    // Neither realloc nor an earlier shrink leaves these bytes zeroed.
    if (newSize > fSize) std::memset(fData + fSize, 0, static_cast<size_t>(newSize - fSize));
    fSize = newSize;
    if (fPosition > fSize) fPosition = fSize;
}

int32_t TMemoryStream::Write(const void* buffer, int32_t count) {
    if (count <= 0 || fPosition < 0) return 0;
    // With size 10 and position 20, writing 5 bytes gives end 25, and bytes 10 to 19 become zeros.
    const int64_t end = fPosition + count;
    if (end > fSize) {
        const int64_t pos = fPosition;
        SetSize(end); // zero-fills any gap left by a seek past the end
        fPosition = pos;
    }
    std::memcpy(fData + fPosition, buffer, count);
    fPosition = end;
    return count;
}

void TMemoryStream::Clear() {
    SetCapacity(0);
    fSize = fPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
    stream.SetPosition(0);
    const int64_t n = stream.Size();
    // Sizing comes first so that fData has room for the read; the previous contents are
    // overwritten.
    SetSize(n);
    if (n > 0) stream.ReadBuffer(fData, static_cast<int32_t>(n));
    fPosition = 0;
}

void TMemoryStream::LoadFromFile(const UnicodeString& fileName) {
    TFileStream f(fileName, fmOpenRead | fmShareDenyWrite);
    LoadFromStream(f);
}

// ---- TFileStream ----

namespace {

UnicodeString SystemErrorText(int err) {
    return Utf8ToUnicode(std::strerror(err));
}

} // namespace

TFileStream::TFileStream(const UnicodeString& fileName, uint16_t mode) : fFileName(fileName) {
    const std::string path = UnicodeToUtf8(fileName);
    const bool create = (mode & 0xFF00) == fmCreate;
    int flags = O_CLOEXEC;
    if (create) {
        flags |= O_RDWR | O_CREAT | O_TRUNC;
    } else {
        // The low two bits choose the access; share flags lie above them and do not affect it.
        // fmOpenRead | fmShareDenyWrite is 0x20, and 0x20 & 3 is 0, so the file opens read-only.
        switch (mode & 3) {
        case fmOpenWrite:
            flags |= O_WRONLY;
            break;
        case fmOpenReadWrite:
            flags |= O_RDWR;
            break;
        default:
            flags |= O_RDONLY;
        }
    }
    do {
        fHandle = ::open(path.c_str(), flags, 0666);
    } while (fHandle < 0 && errno == EINTR);
    // Saved at once, because fstat and close may overwrite errno before the message is built.
    int err = errno;
    struct stat st;
    if (fHandle >= 0 && ::fstat(fHandle, &st) == 0 && S_ISDIR(st.st_mode)) {
        // A directory opens for reading on POSIX but is no file to stream.
        ::close(fHandle);
        // The destructor does not run when a constructor throws, so the descriptor is closed here;
        // -1 then leads into the common error path.
        fHandle = -1;
        err = EISDIR;
    }
    if (fHandle < 0) {
        const UnicodeString reason = SystemErrorText(err);
        if (create) throw EFCreateError(u"Cannot create file \"" + fileName + u"\". " + reason);
        throw EFOpenError(u"Cannot open file \"" + fileName + u"\". " + reason);
    }
}

TFileStream::~TFileStream() {
    if (fHandle >= 0) ::close(fHandle);
}

int32_t TFileStream::Read(void* buffer, int32_t count) {
    if (count <= 0) return 0;
    ssize_t n;
    do {
        n = ::read(fHandle, buffer, static_cast<size_t>(count));
    } while (n < 0 && errno == EINTR);
    return n < 0 ? 0 : static_cast<int32_t>(n);
}

int32_t TFileStream::Write(const void* buffer, int32_t count) {
    if (count <= 0) return 0;
    ssize_t n;
    do {
        n = ::write(fHandle, buffer, static_cast<size_t>(count));
    } while (n < 0 && errno == EINTR);
    return n < 0 ? 0 : static_cast<int32_t>(n);
}

int64_t TFileStream::Seek(int64_t offset, TSeekOrigin origin) {
    const int whence = origin == TSeekOrigin::soBeginning ? SEEK_SET
                       : origin == TSeekOrigin::soCurrent ? SEEK_CUR
                                                          : SEEK_END;
    const off_t r = ::lseek(fHandle, static_cast<off_t>(offset), whence);
    // A rejected target, such as one before the start, leaves the file offset alone, so the caller
    // gets the unchanged position.
    if (r < 0) return ::lseek(fHandle, 0, SEEK_CUR);
    return r;
}

void TFileStream::SetSize(int64_t newSize) {
    const int64_t pos = Position();
    if (::ftruncate(fHandle, static_cast<off_t>(newSize)) != 0)
        throw EStreamError(u"Cannot resize file \"" + fFileName + u"\". " + SystemErrorText(errno));
    // ftruncate does not move the offset. At position 100, cutting the file to 40 bytes moves it
    // to 40.
    SetPosition(std::min(pos, newSize));
}

// ---- TStringStream ----

TStringStream::TStringStream(const std::string& bytes) {
    if (!bytes.empty()) WriteBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    // Reading starts at the first byte; a write without a seek overwrites from there too.
    SetPosition(0);
}

std::string TStringStream::Bytes() {
    // Returns the whole contents whatever the position. fData is null until something is
    // allocated, and std::string must not be built from a null pointer.
    return std::string(fData ? fData : "", static_cast<size_t>(fSize));
}

UnicodeString TStringStream::DataString() {
    return Utf8ToUnicode(Bytes());
}

void TStringStream::WriteString(const UnicodeString& s) {
    const std::string b = UnicodeToUtf8(s);
    if (!b.empty()) WriteBuffer(b.data(), static_cast<int32_t>(b.size()));
}

} // namespace tk
