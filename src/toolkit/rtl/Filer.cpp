/*
 * Stores a component tree in a binary stream and rebuilds it. After the signature, a component is
 * its class name, its name, a list of named property values and a list of child components, each
 * list closed by vaNull. TReader creates or reuses components as it goes, but holds back
 * references between them as fixups until the whole tree exists, and calls Loaded last. TWriter
 * walks the same structure in the same order, so a change to the layout on one side needs its
 * match on the other. Both sides also call the instance's DefineProperties, which calls back into
 * DefineProperty or DefineBinaryProperty; fPropName, fPropHandled and fPath carry the context for
 * those callbacks.
 */
#include "VelaMemo/toolkit/rtl/Filer.h"

#include "VelaMemo/toolkit/rtl/Encoding.h"
#include "VelaMemo/toolkit/rtl/Properties.h"

#include <algorithm>
#include <cstring>

namespace tk {

namespace {

// Deeper nesting than this is taken for a damaged stream rather than risk the call stack.
constexpr int kMaxDepth = 100;

// Four bytes without a terminator, so it must be compared and written with an explicit length.
const char kSignature[4] = {'T', 'P', 'F', '0'};

// Being noreturn, it can end a switch in a function that returns a value without a dummy return
// after it.
[[noreturn]] void InvalidValue() {
    throw EReadError(u"Invalid property value");
}

} // namespace

// ---- TReader ----

TReader::TReader(TStream& stream) : TFiler(stream), fSize(stream.Size()) {}

// Measured against the size taken when the reader was constructed, so data appended to the stream
// later is not counted.
int64_t TReader::Remaining() {
    return fSize - fStream.Position();
}

void TReader::Read(void* buf, int64_t count) {
    // Checking before the read turns a truncated stream into EReadError with nothing consumed. A
    // count of zero is valid and leaves buf untouched, so an empty container's data pointer can be
    // passed.
    if (count < 0 || count > Remaining()) throw EReadError(u"Stream read error");
    if (count > 0) fStream.ReadBuffer(buf, static_cast<int32_t>(count));
}

// Reads a count of units of unitSize bytes and checks that they are really there. Callers allocate
// from the result, so a damaged length fails here and not in a huge allocation. The product is
// taken in 64 bits: 0x7FFFFFFF units of 2 bytes do not overflow.
int64_t TReader::ReadLength(int64_t unitSize) {
    int32_t n;
    Read(&n, 4);
    if (n < 0 || int64_t(n) * unitSize > Remaining()) throw EReadError(u"Stream read error");
    return n;
}

TValueType TReader::ReadValue() {
    uint8_t b;
    Read(&b, 1);
    if (b > vaDouble) throw EReadError(u"Invalid property value");
    return static_cast<TValueType>(b);
}

// Looks at the type byte and steps back, so the next ReadValue returns it again; the stream must
// be able to seek.
TValueType TReader::NextValue() {
    const TValueType v = ReadValue();
    fStream.Seek(-1, TSeekOrigin::soCurrent);
    return v;
}

// Not a value type: the byte may also be the length of the next property or class name.
bool TReader::EndOfList() {
    uint8_t b;
    Read(&b, 1);
    fStream.Seek(-1, TSeekOrigin::soCurrent);
    return b == vaNull;
}

void TReader::ReadListBegin() {
    if (ReadValue() != vaList) InvalidValue();
}

void TReader::ReadListEnd() {
    if (ReadValue() != vaNull) InvalidValue();
}

// Accepts any of the four widths and extends the sign to 64 bits. Bytes are stored low byte first.
int64_t TReader::ReadInt64() {
    switch (ReadValue()) {
    case vaInt8: {
        int8_t v;
        Read(&v, 1);
        return v;
    }
    case vaInt16: {
        uint8_t b[2];
        Read(b, 2);
        // The cast to int16_t restores the sign: bytes FE FF combine to 0xFFFE, which becomes -2.
        return int16_t(b[0] | b[1] << 8);
    }
    case vaInt32: {
        uint8_t b[4];
        Read(b, 4);
        // Widening to uint32_t first keeps the shift by 24 out of the sign bit of int.
        return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
    }
    case vaInt64: {
        uint8_t b[8];
        Read(b, 8);
        uint64_t v = 0;
        for (int i = 7; i >= 0; --i) v = v << 8 | b[i];
        return int64_t(v);
    }
    default:
        InvalidValue();
    }
}

int32_t TReader::ReadInteger() {
    // With the 64-bit form refused, the widths that remain fit in int32_t and the cast below loses
    // nothing.
    if (NextValue() == vaInt64) InvalidValue();
    return static_cast<int32_t>(ReadInt64());
}

// A bare name: one length byte and up to 255 bytes of UTF-8, with no type byte in front. Class,
// component and property names use this form.
UnicodeString TReader::ReadStr() {
    uint8_t n;
    Read(&n, 1);
    std::string s(n, '\0');
    Read(s.data(), n);
    return Utf8ToUnicode(s);
}

UnicodeString TReader::ReadString() {
    const TValueType t = ReadValue();
    switch (t) {
    case vaString:
    case vaLString: {
        int64_t n;
        // The two 8-bit forms differ only in their length field, one byte or four; both decode as
        // Windows-1252.
        if (t == vaString) {
            uint8_t b;
            Read(&b, 1);
            n = b;
        } else {
            n = ReadLength(1);
        }
        TBytes bytes(static_cast<size_t>(n));
        Read(bytes.data(), n);
        return TEncoding::Default()->GetString(bytes);
    }
    case vaWString: {
        // The length counts UTF-16 units, not bytes: 3 units are followed by 6 bytes.
        const int64_t n = ReadLength(2);
        TBytes bytes(static_cast<size_t>(n * 2));
        Read(bytes.data(), n * 2);
        return TEncoding::Unicode()->GetString(bytes);
    }
    case vaUTF8String: {
        const int64_t n = ReadLength(1);
        std::string bytes(static_cast<size_t>(n), '\0');
        Read(bytes.data(), n);
        return Utf8ToUnicode(bytes);
    }
    default:
        InvalidValue();
    }
}

bool TReader::ReadBoolean() {
    switch (ReadValue()) {
    case vaTrue:
        return true;
    case vaFalse:
        return false;
    default:
        InvalidValue();
    }
}

// The reserved words are stored as a bare type byte without text; this gives back their spelling,
// the reverse of WriteIdent.
UnicodeString TReader::ReadIdent() {
    switch (ReadValue()) {
    case vaIdent:
        return ReadStr();
    case vaFalse:
        return u"False";
    case vaTrue:
        return u"True";
    case vaNil:
        return u"nil";
    case vaNull:
        return u"Null";
    default:
        InvalidValue();
    }
}

void TReader::ReadSignature() {
    char sig[4];
    Read(sig, 4);
    if (std::memcmp(sig, kSignature, 4) != 0) throw EReadError(u"Invalid stream format");
}

void TReader::SkipValue() {
    SkipValue(0);
}

// Moves past one value of any type without building it, leaving the stream at whatever follows.
// Nested lists and collections recurse with a growing depth, so a damaged stream ends in an error
// at kMaxDepth.
void TReader::SkipValue(int depth) {
    if (depth > kMaxDepth) throw EReadError(u"Invalid stream format");
    auto skip = [this](int64_t n) {
        // Seeking reads nothing, so the end of the data has to be checked here and not left to
        // Read.
        if (n > Remaining()) throw EReadError(u"Stream read error");
        fStream.Seek(n, TSeekOrigin::soCurrent);
    };
    switch (ReadValue()) {
    case vaNull:
    case vaFalse:
    case vaTrue:
    case vaNil:
        return;
    case vaList:
        while (!EndOfList()) SkipValue(depth + 1);
        ReadListEnd();
        return;
    case vaInt8:
        return skip(1);
    case vaInt16:
        return skip(2);
    case vaInt32:
    case vaSingle:
        return skip(4);
    case vaInt64:
    case vaCurrency:
    case vaDate:
    case vaDouble:
        return skip(8);
    case vaExtended:
        return skip(10);
    case vaString:
    case vaIdent: {
        uint8_t n;
        Read(&n, 1);
        return skip(n);
    }
    case vaBinary:
    case vaLString:
    case vaUTF8String:
        return skip(ReadLength(1));
    case vaWString:
        return skip(ReadLength(2) * 2);
    case vaSet:
        // A set is a run of element names closed by an empty one.
        while (!ReadStr().empty()) {
        }
        return;
    case vaCollection:
        // Each item is an optional integer followed by a list of name and value pairs; vaNull
        // closes the item and another vaNull closes the collection.
        while (!EndOfList()) {
            const TValueType t = NextValue();
            if (t == vaInt8 || t == vaInt16 || t == vaInt32) ReadInteger(); // the item's order
            ReadListBegin();
            while (!EndOfList()) {
                ReadStr();
                SkipValue(depth + 1);
            }
            ReadListEnd();
        }
        ReadListEnd();
        return;
    }
}

void TReader::DefineProperty(const UnicodeString& name, const TReaderProc& reader, const TWriterProc&, bool) {
    // The instance offers its defined properties one by one, and only the first whose name matches
    // the one in the stream gets to read. The others return without touching the stream.
    if (fPropHandled || !reader || !AnsiSameText(name, fPropName)) return;
    fPropHandled = true;
    reader(*this);
}

void TReader::DefineBinaryProperty(const UnicodeString& name, const TStreamProc& reader, const TStreamProc&,
                                   bool) {
    if (fPropHandled || !reader || !AnsiSameText(name, fPropName)) return;
    fPropHandled = true;
    if (ReadValue() != vaBinary) InvalidValue();
    const int64_t n = ReadLength(1);
    // The block is copied to its own stream, so the callback cannot read beyond it, and the main
    // stream stands right after the block however much the callback consumes.
    TMemoryStream data;
    data.SetSize(n);
    Read(data.Memory(), n);
    data.SetPosition(0);
    reader(data);
}

bool TReader::ReadPublished(TPersistent* instance, const UnicodeString& name) {
    const TPropertyTable* table = instance->PublishedProperties();
    const TPropertyInfo* p = table ? table->Find(name) : nullptr;
    // Returns false before anything is read, for an unknown property or one without a setter, so
    // the caller can still skip the value.
    if (!p || !p->set) return false;
    TPropertyValue v;
    switch (p->kind) {
    case TPropertyKind::pkInteger:
        v = ReadInt64();
        break;
    case TPropertyKind::pkBoolean:
        v = ReadBoolean();
        break;
    case TPropertyKind::pkString:
        v = ReadString();
        break;
    case TPropertyKind::pkComponent:
        if (NextValue() == vaNil) {
            ReadValue();
            v = static_cast<TComponent*>(nullptr);
            break;
        }
        if (NextValue() != vaIdent) InvalidValue();
        // The target may come later in the stream, so only its name is noted. The instance and the
        // property entry must stay valid until ReadRootComponent applies the fixups.
        fFixups.push_back(Fixup{instance, p, ReadIdent()});
        return true;
    case TPropertyKind::pkPersistent:
        // A sub-object has no value of its own; its properties arrive under dotted names, which
        // ReadProperty resolves.
        InvalidValue();
    }
    p->set(instance, v);
    return true;
}

void TReader::ReadProperty(TPersistent* instance, const UnicodeString& name, const UnicodeString& path,
                           int depth) {
    if (depth > kMaxDepth) throw EReadError(u"Invalid stream format");
    // A dotted name is followed one sub-object at a time: "Font.Size" finds the persistent
    // property Font, then reads "Size" on that object with the path "Font." kept for messages. If
    // the head is not such a property, or is null, control falls to the error below.
    const size_t dot = name.find(u'.');
    if (dot != UnicodeString::npos) {
        const UnicodeString head = name.substr(0, dot);
        const TPropertyTable* table = instance->PublishedProperties();
        const TPropertyInfo* p = table ? table->Find(head) : nullptr;
        TPersistent* sub =
            p && p->kind == TPropertyKind::pkPersistent ? std::get<TPersistent*>(p->get(instance)) : nullptr;
        if (sub) return ReadProperty(sub, name.substr(dot + 1), path + head + u".", depth + 1);
    } else {
        // Both fields must be set before DefineProperties, whose callbacks test them. Defined
        // properties are tried first, so they take precedence over a published one of the same
        // name.
        fPropName = name;
        fPropHandled = false;
        instance->DefineProperties(this);
        if (fPropHandled || ReadPublished(instance, name)) return;
    }
    const UnicodeString message = u"Property " + path + name + u" does not exist";
    // A handler that returns true accepts the loss of the property. The stream still stands at its
    // value, which must be skipped so that the next name is read from the right place.
    if (OnError && OnError(*this, message)) return SkipValue();
    throw EReadError(message);
}

void TReader::ReadProperties(TPersistent* instance, const UnicodeString& path, int depth) {
    while (!EndOfList()) {
        const UnicodeString name = ReadStr();
        try {
            ReadProperty(instance, name, path, depth);
        } catch (const EReadError&) {
            // Read errors pass through with their own message; other exceptions are turned into
            // EReadError below, with the class and property path added.
            throw;
        } catch (const Exception& e) {
            // a setter or a defined-property reader refused the data
            throw EReadError(u"Error reading " + instance->ClassName() + u"." + path + name + u": " +
                             e.Message());
        } catch (const std::exception& e) {
            throw EReadError(u"Error reading " + instance->ClassName() + u"." + path + name + u": " +
                             Utf8ToUnicode(e.what()));
        }
    }
    ReadListEnd();
}

TComponent* TReader::ReadComponent(TComponent* instance, TComponent* owner, TComponent* parent, int depth) {
    if (depth > kMaxDepth) throw EReadError(u"Invalid stream format");
    const UnicodeString className = ReadStr();
    const UnicodeString name = ReadStr();
    // Only the root can arrive with an instance. A child is matched first with a component its
    // owner already has under the same name and class, which is then filled in place; otherwise
    // the class registry creates one.
    if (!instance) {
        TComponent* existing = owner ? owner->FindComponent(name) : nullptr;
        if (existing && AnsiSameText(existing->ClassName(), className)) {
            instance = existing;
        } else {
            const TComponentClass cls = GetClass(className);
            if (!cls) throw EReadError(u"Class " + className + u" not found");
            instance = cls.create(owner);
            // Only components made here are listed, so a failed read destroys these and leaves the
            // caller's root and reused components alive.
            fCreated.push_back(instance);
        }
    }
    if (!fRoot) fRoot = instance;
    // A component can be named twice in a stream, but it must get Loaded only once.
    if (std::find(fLoaded.begin(), fLoaded.end(), instance) == fLoaded.end()) fLoaded.push_back(instance);
    // Set before the name and properties, so that setters can tell loading from an ordinary
    // change.
    instance->SetComponentStateFlags(csLoading | csReading, 0);
    try {
        instance->SetName(name);
    } catch (const Exception& e) {
        throw EReadError(e.Message());
    }
    if (parent) instance->SetParentComponent(parent);
    ReadProperties(instance, UnicodeString(), depth);
    while (!EndOfList()) ReadComponent(nullptr, instance->GetChildOwner(), instance, depth + 1);
    ReadListEnd();
    return instance;
}

namespace {

// "A" is a component of the root (or the root itself), "A.B" the component B owned by A.
TComponent* ResolveName(TComponent* root, const UnicodeString& name) {
    size_t start = 0;
    TComponent* c = nullptr;
    // For "A.B" the first pass takes "A" and moves start to 2, the second takes "B" and moves it
    // to 4, past the size of 3, which ends the loop. A part that is not found ends the search with
    // null.
    while (start <= name.size()) {
        const size_t dot = std::min(name.find(u'.', start), name.size());
        const UnicodeString part = name.substr(start, dot - start);
        if (!c)
            c = AnsiSameText(root->Name(), part) && !part.empty() ? root : root->FindComponent(part);
        else
            c = c->FindComponent(part);
        if (!c) return nullptr;
        start = dot + 1;
    }
    return c;
}

} // namespace

// Reads a whole tree into root, or into a new component when root is null. Either the tree is
// completed and returned, or the components created so far are destroyed and the exception passes
// on; properties already set on an existing component are not rolled back.
TComponent* TReader::ReadRootComponent(TComponent* root) {
    fRoot = root;
    fLoaded.clear();
    fCreated.clear();
    fFixups.clear();
    try {
        ReadSignature();
        root = ReadComponent(root, nullptr, nullptr, 0);
        // Runs after the full tree is read, so references to later components resolve. A name that
        // matches nothing is passed over without an error and the property keeps its value.
        for (const Fixup& f : fFixups) {
            const TPropertyInfo* p = f.property;
            if (TComponent* target = ResolveName(root, f.name)) {
                try {
                    p->set(f.instance, target);
                } catch (const Exception& e) {
                    throw EReadError(u"Error reading " + f.instance->ClassName() + u"." + p->name + u": " +
                                     e.Message());
                }
            }
        }
    } catch (...) {
        // Children before their owners, so each goes exactly once.
        for (auto it = fCreated.rbegin(); it != fCreated.rend(); ++it) {
            // Taken off the list before the delete, because the loop below still uses what remains
            // in fLoaded.
            std::erase(fLoaded, *it);
            delete *it;
        }
        for (TComponent* c : fLoaded) c->SetComponentStateFlags(0, csLoading | csReading);
        fCreated.clear();
        fLoaded.clear();
        fFixups.clear();
        // It may point to a component just deleted.
        fRoot = nullptr;
        throw;
    }
    // csReading is cleared on the whole tree before the first Loaded call, so no Loaded sees a
    // component still marked as being read.
    for (TComponent* c : fLoaded) c->SetComponentStateFlags(0, csReading);
    const std::vector<TComponent*> loaded = std::move(fLoaded);
    fLoaded.clear();
    fCreated.clear();
    fFixups.clear();
    // Components were listed before their children were read, so a parent's Loaded runs before
    // those of its children.
    for (TComponent* c : loaded) c->Loaded();
    return root;
}

// ---- TWriter ----

void TWriter::WriteValue(TValueType v) {
    const uint8_t b = v;
    WriteRaw(&b, 1);
}

// Picks the narrowest form that holds the value: 200 does not fit in int8_t, so it becomes vaInt16
// followed by C8 00, while -1 is vaInt8 followed by FF.
void TWriter::WriteInteger(int64_t v) {
    uint8_t b[9];
    int n;
    if (v >= INT8_MIN && v <= INT8_MAX) {
        b[0] = vaInt8, n = 1;
    } else if (v >= INT16_MIN && v <= INT16_MAX) {
        b[0] = vaInt16, n = 2;
    } else if (v >= INT32_MIN && v <= INT32_MAX) {
        b[0] = vaInt32, n = 4;
    } else {
        b[0] = vaInt64, n = 8;
    }
    // Unsigned conversion gives the two's complement pattern, whose low n bytes are enough for the
    // reader to restore the sign.
    const uint64_t u = static_cast<uint64_t>(v);
    for (int i = 0; i < n; ++i) b[1 + i] = uint8_t(u >> (8 * i));
    WriteRaw(b, n + 1);
}

namespace {

// Stores a length low byte first: 300 becomes 2C 01 00 00.
void PutLength(uint8_t* p, uint32_t n) {
    for (int i = 0; i < 4; ++i) p[i] = uint8_t(n >> (8 * i));
}

} // namespace

// Chooses the form that brings the text back unchanged: 8-bit for pure ASCII, UTF-8 for other
// well-formed text, and UTF-16 when a surrogate is unpaired. ReadString decodes the 8-bit forms as
// Windows-1252, which agrees with ASCII below 0x80.
void TWriter::WriteString(const UnicodeString& s) {
    const bool ascii = std::all_of(s.begin(), s.end(), [](char16_t c) { return c < 0x80; });
    if (!ascii) {
        for (size_t i = 0; i < s.size(); ++i) {
            const char16_t c = s[i];
            const bool high = c >= 0xD800 && c <= 0xDBFF, low = c >= 0xDC00 && c <= 0xDFFF;
            if (high && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                ++i;
            } else if (high || low) {
                return WriteWideString(s); // UTF-8 cannot carry it
            }
        }
        return WriteUTF8String(s);
    }
    std::string bytes(s.begin(), s.end());
    if (bytes.size() <= 255) {
        const uint8_t head[2] = {vaString, uint8_t(bytes.size())};
        WriteRaw(head, 2);
    } else {
        uint8_t head[5] = {vaLString};
        PutLength(head + 1, uint32_t(bytes.size()));
        WriteRaw(head, 5);
    }
    WriteRaw(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TWriter::WriteWideString(const UnicodeString& s) {
    uint8_t head[5] = {vaWString};
    // Counts UTF-16 units, as ReadLength(2) expects, although twice as many bytes follow.
    PutLength(head + 1, uint32_t(s.size()));
    WriteRaw(head, 5);
    const TBytes bytes = TEncoding::Unicode()->GetBytes(s);
    WriteRaw(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TWriter::WriteUTF8String(const UnicodeString& s) {
    const std::string bytes = UnicodeToUtf8(s);
    uint8_t head[5] = {vaUTF8String};
    PutLength(head + 1, uint32_t(bytes.size()));
    WriteRaw(head, 5);
    WriteRaw(bytes.data(), static_cast<int32_t>(bytes.size()));
}

void TWriter::WriteIdent(const UnicodeString& ident) {
    // These four words have type bytes of their own, and ReadIdent turns them back into text.
    if (SameText(ident, u"False")) return WriteValue(vaFalse);
    if (SameText(ident, u"True")) return WriteValue(vaTrue);
    if (SameText(ident, u"nil")) return WriteValue(vaNil);
    if (SameText(ident, u"Null")) return WriteValue(vaNull);
    WriteValue(vaIdent);
    WriteStr(ident);
}

void TWriter::WriteBinary(const void* data, int32_t size) {
    uint8_t head[5] = {vaBinary};
    PutLength(head + 1, uint32_t(size));
    WriteRaw(head, 5);
    WriteRaw(data, size);
}

void TWriter::WriteStr(const UnicodeString& s) {
    const std::string bytes = UnicodeToUtf8(s);
    // The limit comes from the single length byte and applies to UTF-8 bytes, not characters: 100
    // characters of three bytes each are refused. The check runs before anything is written.
    if (bytes.size() > 255) throw EWriteError(u"Name too long: " + s);
    const uint8_t n = uint8_t(bytes.size());
    WriteRaw(&n, 1);
    WriteRaw(bytes.data(), n);
}

void TWriter::WriteSignature() {
    WriteRaw(kSignature, 4);
}

void TWriter::WritePropName(const UnicodeString& name) {
    WriteStr(name);
}

void TWriter::DefineProperty(const UnicodeString& name, const TReaderProc&, const TWriterProc& writer,
                             bool hasData) {
    if (!hasData || !writer) return;
    // The prefix gives a sub-object's property its full dotted name. The writer callback must then
    // write exactly one value, since the reader expects the next name right after it.
    WritePropName(fPath + name);
    writer(*this);
}

void TWriter::DefineBinaryProperty(const UnicodeString& name, const TStreamProc&, const TStreamProc& writer,
                                   bool hasData) {
    if (!hasData || !writer) return;
    // The length goes before the data, so the callback's output is collected in memory first. If
    // the callback throws, not even the property name has been written.
    TMemoryStream data;
    writer(data);
    WritePropName(fPath + name);
    WriteBinary(data.Memory(), static_cast<int32_t>(data.Size()));
}

void TWriter::WriteProperties(TPersistent* instance, const UnicodeString& path) {
    if (const TPropertyTable* table = instance->PublishedProperties()) {
        for (const TPropertyInfo* p : table->All()) {
            const TPropertyValue v = p->get(instance);
            switch (p->kind) {
            case TPropertyKind::pkPersistent:
                // Nothing is written for the sub-object itself, only its properties, with its name
                // added to the path.
                if (TPersistent* sub = std::get<TPersistent*>(v)) WriteProperties(sub, path + p->name + u".");
                continue;
            case TPropertyKind::pkComponent: {
                TComponent* c = std::get<TComponent*>(v);
                // An unset reference, or one to a component without a name, is left out, as the
                // reader could not look it up.
                if (!c || c->Name().empty()) continue;
                UnicodeString ref = c->Name();
                // A component B owned by the root is written as "B"; one owned by another named
                // component Frame1 is written as "Frame1.B", the form ResolveName follows from the
                // root.
                if (c != fRoot && c->Owner() && c->Owner() != fRoot && !c->Owner()->Name().empty())
                    ref = c->Owner()->Name() + u"." + ref;
                WritePropName(path + p->name);
                WriteIdent(ref);
                continue;
            }
            default:
                break;
            }
            // A value equal to the default is left out, so on reading the instance keeps what it
            // already has.
            if (p->def && *p->def == v) continue;
            WritePropName(path + p->name);
            if (p->kind == TPropertyKind::pkInteger)
                WriteInteger(std::get<int64_t>(v));
            else if (p->kind == TPropertyKind::pkBoolean)
                WriteBoolean(std::get<bool>(v));
            else
                WriteString(std::get<UnicodeString>(v));
        }
    }
    // DefineProperty receives no path, so it is handed over in fPath for the length of the call.
    // The old value is put back because an outer call may still need it.
    const UnicodeString saved = fPath;
    fPath = path;
    instance->DefineProperties(this);
    fPath = saved;
}

// The first WriteListEnd closes the properties and the second closes the children, and both are
// needed even when the lists are empty. csWriting is cleared on the normal and the failing way
// out.
void TWriter::WriteComponent(TComponent* c) {
    c->SetComponentStateFlags(csWriting, 0);
    try {
        WriteStr(c->ClassName());
        WriteStr(c->Name());
        WriteProperties(c, UnicodeString());
        WriteListEnd();
        c->GetChildren([this](TComponent* child) { WriteComponent(child); }, fRoot);
        WriteListEnd();
    } catch (...) {
        c->SetComponentStateFlags(0, csWriting);
        throw;
    }
    c->SetComponentStateFlags(0, csWriting);
}

void TWriter::WriteRootComponent(TComponent* root) {
    // Must be set before writing starts: references are made relative to it and GetChildren
    // receives it.
    fRoot = root;
    WriteSignature();
    WriteComponent(root);
}

// ---- Stream conveniences ----

void WriteComponent(TStream& stream, TComponent* root) {
    TWriter w(stream);
    w.WriteRootComponent(root);
}

// With a null instance, the class name in the stream decides what is created. That root has no
// owner, so the caller must delete it.
TComponent* ReadComponent(TStream& stream, TComponent* instance) {
    TReader r(stream);
    return r.ReadRootComponent(instance);
}

} // namespace tk
