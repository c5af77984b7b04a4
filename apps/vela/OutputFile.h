// Where a conversion writes: standard output, or a file that appears whole or not at all (the bytes go
// to a temporary file beside it, renamed over it once complete).
#pragma once

#include "VelaMemo/toolkit/rtl/Streams.h"

#include <memory>
#include <stdexcept>
#include <string>

// A failure to read or write a named file; the message names the file and the reason.
class TFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A write-only stream over a file descriptor; a failed write raises TFileError about name.
class TDescriptorStream : public tk::TStream {
public:
    TDescriptorStream(int fd, std::string name) : fFd(fd), fName(std::move(name)) {}
    int32_t Read(void*, int32_t) override { return 0; }
    int32_t Write(const void* buffer, int32_t count) override;
    // Only the current position can be asked for.
    int64_t Seek(int64_t offset, tk::TSeekOrigin origin) override;

private:
    int fFd;
    std::string fName;
    int64_t fWritten = 0;
};

class TOutputFile {
public:
    // "-" is standard output; any other path is written through a temporary file in its directory.
    explicit TOutputFile(const std::string& path);
    // Removes the temporary file unless Commit ran.
    ~TOutputFile();
    TOutputFile(const TOutputFile&) = delete;
    TOutputFile& operator=(const TOutputFile&) = delete;

    tk::TStream& Stream() { return *fStream; }
    // Puts the complete file in place.
    void Commit();

private:
    std::string fPath, fTempPath;
    int fFd = -1;
    std::unique_ptr<TDescriptorStream> fStream;
};

// The bytes of a file ("-": standard input); raises TFileError.
std::string ReadWholeFile(const std::string& path);
