/*
 * ringbuf.cpp - a small ring buffer with a text log, written to exercise
 * every token class: keywords, strings, comments, directives and numbers.
 * Numbers like 42 inside this comment stay part of the comment.
 */
#include <cstdint>
#include <cstdio>
  #include "ringbuf.h"
#define RING_SIZE 256
#define RING_MASK (RING_SIZE - 1)
	#ifdef DEBUG
#  define TRACE(x) printf("trace: %s\n", x)
#else
#  define TRACE(x)
#endif

namespace ring {

// Counts are 64-bit on every compiler we know.
typedef unsigned __int64 count_t;
typedef __int64 delta_t;

enum Mode { mRead = 1, mWrite = 2, mBoth = 3 };

struct Slot {
    char data[16];
    unsigned short length;
    bool used;
};

class Buffer {
public:
    explicit Buffer(int capacity);
    virtual ~Buffer();

    bool push(const char* text);
    bool pop(char* out, int size);
    int size() const { return fCount; }

protected:
    static const int kLimit = 0x7FFF;

private:
    Slot* fSlots;
    int fHead, fTail, fCount;
    volatile long fVersion;
    mutable int fCache;
};

Buffer::Buffer(int capacity) : fSlots(new Slot[capacity]), fHead(0), fTail(0), fCount(0) {
    fVersion = 0;
    fCache = -1;
}

Buffer::~Buffer() {
    delete[] fSlots;
}

bool Buffer::push(const char* text) {
    if (fCount >= kLimit) return false;
    Slot& s = fSlots[fTail & RING_MASK];
    int n = 0;
    while (text[n] != 0 && n < 15) {
        s.data[n] = text[n];
        ++n;
    }
    s.length = static_cast<unsigned short>(n);
    s.used = true;
    fTail = (fTail + 1) & RING_MASK;
    ++fCount;
    return true;
}

bool Buffer::pop(char* out, int size) {
    if (fCount == 0) return false;
    const Slot& s = fSlots[fHead];
    for (int i = 0; i < s.length && i < size; i++) out[i] = s.data[i];
    fHead = (fHead + 1) % RING_SIZE;
    --fCount;
    return true;
}

} // namespace ring

/* A block comment on one line */ int gAfterComment = 7;
int gTwoHalves = 3.5; /* the full stop splits 3.5 into two numbers */

static const char* kMessages[] = {
    "plain message",
    "a quote \" inside",
    "two backslashes \\" still open",
    "ends with an escaped quote \"
    "tab\tand 0x10 number inside",
};

const char* kPath = "C:\\temp\\"; // the string ends at the last quote? no: one backslash precedes it
char kQuote = '"'; char kNext = 'x';

template <typename T> T clamp(T v, T lo, T hi) {
    return v < lo ? lo : hi < v ? hi : v;
}

union Bits {
    unsigned int word;
    unsigned char bytes[4];
};

inline double ratio(double a, double b) {
    if (b == 0) throw "division by zero";
    return a / b;
}

int process(int argc, char** argv) {
    int total = 0;
    for (int i = 1; i < argc; ++i) {
        switch (argv[i][0]) {
        case 'a':
            total += 10;
            break;
        case 'b':
            total -= 0x0A;
            continue;
        default:
            goto done;
        }
    }
done:
    do {
        total = total / 2;
    } while (total > 1000);
    return total;
}

extern "C" int cEntry(void);

class Logger : public ring::Buffer {
public:
    Logger() : ring::Buffer(64) {}
    void log(const char* what) {
        if (!push(what)) printf("dropped %s\n", what);
    }
    friend class Inspector;
    operator bool() const { return size() > 0; }
};

struct Inspector {
    static int look(const Logger& l) { return sizeof(l) + typeid(l).name()[0]; }
};

void casts(void* p) {
    Logger* a = reinterpret_cast<Logger*>(p);
    const Logger* b = const_cast<const Logger*>(a);
    ring::Buffer* c = dynamic_cast<ring::Buffer*>(a);
    (void)b;
    (void)c;
}

using namespace ring;

int main(int argc, char** argv) {
    Logger log;
    log.log("start");
    wchar_t wide = L'w';
    signed char small = -1;
    long big = 1234567890;
    float f = 1.5f;
    bool ok = true && !false;
    register int fast = 0;
    auto value = clamp(argc, 0, 9);
    try {
        double r = ratio(value, 3);
        TRACE("ratio");
        (void)r;
    } catch (...) {
        return 1;
    }
    if (ok) /* inline */ fast = value + 0x1f; // hex digits in lower case
    else fast = 077;
    x1 = 1x;  // neither is a number
    a#b = 0;  // a hash after a letter is no directive
    // a line comment with a "string" and 12 inside
    printf("%d %d %c %ld %f\n", fast, small, wide, big, f);
    return process(argc, argv);
}
/* an unterminated block comment runs
   to the end of the text, with "quotes" and 99 numbers
