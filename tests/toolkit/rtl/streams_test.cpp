/*
 * Tests memory, string and file streams through their shared calls for reading, writing, seeking
 * and resizing. The file tests write into a scratch folder, close the file, read it back, and
 * compare the messages raised when a file cannot be opened. The folder belongs to a local object
 * in each test and goes away with it.
 */
#include "VelaMemo/toolkit/rtl/Streams.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

using namespace tk;

namespace {

// A scratch folder removed with the test.
struct TempDir {
    std::filesystem::path path;
    // The process id and test name keep parallel runs apart. GoogleTest has a current test only
    // while one is running, so this object must be created inside a test body.
    TempDir() {
        path = std::filesystem::temp_directory_path() /
               ("tkrtl-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(path);
    }
    ~TempDir() { std::filesystem::remove_all(path); }
    UnicodeString File(const char* name) const { return U((path / name).string()); }
};

} // namespace

TEST(MemoryStream, WritesReadsSeeksAndGrows) {
    TMemoryStream s;
    s.WriteBuffer("hello", 5);
    EXPECT_EQ(s.Size(), 5);
    EXPECT_EQ(s.Position(), 5);
    s.SetPosition(8); // a write past the end fills the gap with zeros
    s.WriteBuffer("!", 1);
    EXPECT_EQ(s.Size(), 9);
    EXPECT_EQ(std::string(static_cast<char*>(s.Memory()), 9), std::string("hello\0\0\0!", 9));
    s.SetPosition(1);
    char buf[4];
    EXPECT_EQ(s.Read(buf, 4), 4);
    EXPECT_EQ(std::string(buf, 4), "ello");
    // One byte before the end of nine is offset 8.
    EXPECT_EQ(s.Seek(-1, TSeekOrigin::soEnd), 8);
    EXPECT_EQ(s.Read(buf, 4), 1); // a short read returns what is there
    EXPECT_EQ(s.Read(buf, 4), 0);
    s.SetPosition(7);
    // Two bytes are left and three are wanted. Read would return 2, but ReadBuffer takes all or
    // raises.
    EXPECT_THROW(s.ReadBuffer(buf, 3), EReadError);
    s.SetSize(2);
    // Shrinking pulls the position back from beyond the new end.
    EXPECT_EQ(s.Position(), 2);
    s.Clear();
    EXPECT_EQ(s.Size(), 0);
}

TEST(MemoryStream, CopyFromWholeSourceAndStringStream) {
    TStringStream src("caf\xC3\xA9");
    src.SetPosition(3);
    TMemoryStream dst;
    // A count of 0 means the whole source from its start, so the position of 3 set above does not
    // matter.
    EXPECT_EQ(dst.CopyFrom(src, 0), 5);
    EXPECT_EQ(dst.Size(), 5);
    TStringStream text;
    text.WriteString(u"a\u00E9");
    EXPECT_EQ(text.Bytes(), "a\xC3\xA9");
    EXPECT_EQ(src.DataString(), u"caf\u00E9");
}

TEST(FileStream, RoundTripThroughDisk) {
    TempDir dir;
    const UnicodeString name = dir.File("data.bin");
    {
        // The inner scope closes the file before it is read again below.
        TFileStream f(name, fmCreate);
        f.WriteBuffer("abcdef", 6);
        f.SetSize(4);
    }
    TMemoryStream m;
    m.LoadFromFile(name);
    EXPECT_EQ(std::string(static_cast<char*>(m.Memory()), m.Size()), "abcd");
    TFileStream rw(name, fmOpenReadWrite);
    EXPECT_EQ(rw.Size(), 4);
    rw.Seek(0, TSeekOrigin::soEnd);
    rw.WriteBuffer("e", 1);
    rw.SetPosition(0);
    char buf[8];
    // Four bytes were left after the cut and one was appended, so asking for eight returns five.
    EXPECT_EQ(rw.Read(buf, 8), 5);
}

TEST(FileStream, OpenErrorsNameTheFileAndTheReason) {
    TempDir dir;
    struct Case {
        UnicodeString name;
        uint16_t mode;
        UnicodeString message;
    } cases[] = {
        {dir.File("missing.txt"), fmOpenRead,
         u"Cannot open file \"" + dir.File("missing.txt") + u"\". No such file or directory"},
        {U(dir.path.string()), fmOpenRead,
         u"Cannot open file \"" + U(dir.path.string()) + u"\". Is a directory"},
        {dir.File("no/such/dir.txt"), fmCreate,
         u"Cannot create file \"" + dir.File("no/such/dir.txt") + u"\". No such file or directory"},
    };
    for (const auto& c : cases) {
        try {
            TFileStream f(c.name, c.mode);
            ADD_FAILURE() << "opened " << UnicodeToUtf8(c.name);
        } catch (const EStreamError& e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    // The loop above catches the common base class; these two check the exact type for opening and
    // for creating.
    EXPECT_THROW(TFileStream(dir.File("missing.txt"), fmOpenRead), EFOpenError);
    EXPECT_THROW(TFileStream(dir.File("x/y"), fmCreate), EFCreateError);
}
