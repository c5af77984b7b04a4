// Byte streams: the abstract stream, memory, file and string streams.
#pragma once

#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <cstdint>
#include <cstdio>
#include <vector>

namespace tk {

enum class TSeekOrigin { soBeginning, soCurrent, soEnd };

class TStream {
public:
    virtual ~TStream() = default;
    // Reads up to count bytes; returns how many were read (0 at the end).
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    // Writes up to count bytes; returns how many were written.
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // Returns the new position.
    virtual int64_t Seek(int64_t offset, TSeekOrigin origin) = 0;
    virtual void SetSize(int64_t newSize);

    int64_t Position() { return Seek(0, TSeekOrigin::soCurrent); }
    void SetPosition(int64_t pos) { Seek(pos, TSeekOrigin::soBeginning); }
    virtual int64_t Size();

    // Raise EReadError "Stream read error" / EWriteError "Stream write error" on a short transfer.
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);
    // Copies count bytes from source (count 0: the whole source from its start); returns bytes copied.
    int64_t CopyFrom(TStream& source, int64_t count);
};

class TCustomMemoryStream : public TStream {
public:
    int32_t Read(void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    int64_t Size() override { return fSize; }
    void* Memory() { return fData; }
    void SaveToStream(TStream& stream);
    void SaveToFile(const UnicodeString& fileName);

protected:
    void SetPointer(void* data, int64_t size);
    char* fData = nullptr;
    int64_t fSize = 0;
    int64_t fPosition = 0;
};

class TMemoryStream : public TCustomMemoryStream {
public:
    TMemoryStream() = default;
    ~TMemoryStream() override;
    TMemoryStream(const TMemoryStream&) = delete;
    TMemoryStream& operator=(const TMemoryStream&) = delete;
    int32_t Write(const void* buffer, int32_t count) override;
    void SetSize(int64_t newSize) override;
    void Clear();
    void LoadFromStream(TStream& stream);
    void LoadFromFile(const UnicodeString& fileName);

private:
    void SetCapacity(int64_t newCapacity);
    int64_t fCapacity = 0;
};

// File open modes, combined with |.
enum : uint16_t {
    fmOpenRead = 0x0000,
    fmOpenWrite = 0x0001,
    fmOpenReadWrite = 0x0002,
    fmShareDenyWrite = 0x0020,
    fmShareDenyNone = 0x0040,
    fmCreate = 0xFF00,
};

// A file on disk; a file that cannot be opened raises EFOpenError ("Cannot open file "name". reason"),
// one that cannot be created EFCreateError.
class TFileStream : public TStream {
public:
    TFileStream(const UnicodeString& fileName, uint16_t mode);
    ~TFileStream() override;
    TFileStream(const TFileStream&) = delete;
    TFileStream& operator=(const TFileStream&) = delete;
    int32_t Read(void* buffer, int32_t count) override;
    int32_t Write(const void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, TSeekOrigin origin) override;
    void SetSize(int64_t newSize) override;
    const UnicodeString& FileName() const { return fFileName; }

private:
    UnicodeString fFileName;
    int fHandle = -1;
};

// A memory stream over bytes with a string view of them.
class TStringStream : public TMemoryStream {
public:
    TStringStream() = default;
    explicit TStringStream(const std::string& bytes);
    // The stream as UTF-16 text (its bytes decoded as UTF-8) and as raw bytes.
    UnicodeString DataString();
    std::string Bytes();
    void WriteString(const UnicodeString& s); // as UTF-8
};

} // namespace tk
