#include "OutputFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(int err) {
    return std::strerror(err);
}

std::string Quoted(const std::string& path) {
    return "'" + (path == "-" ? std::string("standard input") : path) + "'";
}

} // namespace

int32_t TDescriptorStream::Write(const void* buffer, int32_t count) {
    const char* p = static_cast<const char*>(buffer);
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = ::write(fFd, p + done, size_t(count - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw TFileError("cannot write '" + fName + "': " + Reason(errno));
        }
        done += int32_t(n);
    }
    fWritten += done;
    return done;
}

int64_t TDescriptorStream::Seek(int64_t offset, tk::TSeekOrigin origin) {
    if (offset == 0 && origin == tk::TSeekOrigin::soCurrent) return fWritten;
    throw TFileError("cannot seek in '" + fName + "'");
}

TOutputFile::TOutputFile(const std::string& path) : fPath(path) {
    if (path == "-") {
        fStream = std::make_unique<TDescriptorStream>(STDOUT_FILENO, "standard output");
        return;
    }
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    if (exists && S_ISDIR(st.st_mode)) throw TFileError("cannot write '" + path + "': " + Reason(EISDIR));
    if (exists && !S_ISREG(st.st_mode)) {
        // A device or a pipe is written in place: renaming over it would replace it by a file.
        fFd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        if (fFd < 0) throw TFileError("cannot write '" + path + "': " + Reason(errno));
        fStream = std::make_unique<TDescriptorStream>(fFd, path);
        return;
    }
    if (exists) {
        // A link keeps pointing at the file it names: the new file replaces the file, not the link.
        if (char* real = ::realpath(path.c_str(), nullptr)) {
            fPath = real;
            std::free(real);
        }
    }
    // The temporary file lives in the output's directory, so the rename never crosses file systems.
    fTempPath = fPath + ".vela-XXXXXX";
    fFd = ::mkstemp(fTempPath.data());
    if (fFd < 0) {
        const int err = errno;
        fTempPath.clear();
        throw TFileError("cannot write '" + path + "': " + Reason(err));
    }
    // The file gets the mode a new file would get, or the mode of the file it replaces.
    mode_t mode;
    if (exists) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = ::umask(0);
        ::umask(mask);
        mode = 0666 & ~mask;
    }
    ::fchmod(fFd, mode);
    fStream = std::make_unique<TDescriptorStream>(fFd, path);
}

TOutputFile::~TOutputFile() {
    if (fFd >= 0) ::close(fFd);
    if (!fTempPath.empty()) ::unlink(fTempPath.c_str());
}

void TOutputFile::Commit() {
    if (fTempPath.empty()) {
        if (fFd >= 0 && ::close(fFd) != 0) {
            fFd = -1;
            throw TFileError("cannot write '" + fPath + "': " + Reason(errno));
        }
        fFd = -1;
        return;
    }
    const int fd = fFd;
    fFd = -1;
    if (::close(fd) != 0) throw TFileError("cannot write '" + fPath + "': " + Reason(errno));
    if (::rename(fTempPath.c_str(), fPath.c_str()) != 0)
        throw TFileError("cannot write '" + fPath + "': " + Reason(errno));
    fTempPath.clear();
}

std::string ReadWholeFile(const std::string& path) {
    const int fd = path == "-" ? STDIN_FILENO : ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw TFileError("cannot read " + Quoted(path) + ": " + Reason(errno));
    // A regular file is read straight into a buffer of its size; a pipe grows the buffer as it comes.
    std::string bytes;
    struct stat st {};
    size_t size = 0;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        // A file that grows while it is read still arrives whole: the buffer grows past this size.
        size = size_t(st.st_size);
    }
    bytes.resize(std::max<size_t>(size + 1, size_t(1) << 16));
    size_t filled = 0;
    for (;;) {
        if (filled == bytes.size()) bytes.resize(bytes.size() * 2);
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            if (fd != STDIN_FILENO) ::close(fd);
            throw TFileError("cannot read " + Quoted(path) + ": " + Reason(err));
        }
        if (n == 0) break;
        filled += size_t(n);
    }
    bytes.resize(filled);
    if (fd != STDIN_FILENO) ::close(fd);
    return bytes;
}
