// Component streaming: a typed value stream read by TReader and written by TWriter.
//
// Stream layout: the signature "TPF0", then a component: its class name and its name as short
// strings, its properties (a short-string name followed by one value) up to a vaNull, its children
// (components in the same layout) up to a vaNull. Integers are little-endian. Short strings are a
// length byte and UTF-8 bytes.
#pragma once

#include "VelaMemo/toolkit/rtl/Component.h"
#include "VelaMemo/toolkit/rtl/Streams.h"

#include <functional>
#include <vector>

namespace tk {

enum TValueType : uint8_t {
    vaNull = 0,     // end of a list, of properties or of children
    vaList = 1,     // values up to a vaNull
    vaInt8 = 2,     // 1 byte
    vaInt16 = 3,    // 2 bytes
    vaInt32 = 4,    // 4 bytes
    vaExtended = 5, // 10 bytes (read and skipped only)
    vaString = 6,   // length byte + 8-bit characters
    vaIdent = 7,    // length byte + identifier
    vaFalse = 8,
    vaTrue = 9,
    vaBinary = 10,  // 4-byte length + bytes
    vaSet = 11,     // identifiers as short strings up to an empty one
    vaLString = 12, // 4-byte length + 8-bit characters
    vaNil = 13,     // a null reference
    vaCollection = 14,
    vaSingle = 15,     // 4 bytes
    vaCurrency = 16,   // 8 bytes
    vaDate = 17,       // 8 bytes
    vaWString = 18,    // 4-byte length in units + UTF-16 LE
    vaInt64 = 19,      // 8 bytes
    vaUTF8String = 20, // 4-byte length in bytes + UTF-8
    vaDouble = 21,     // 8 bytes
};

class TReader;
class TWriter;
struct TPropertyInfo;
using TReaderProc = std::function<void(TReader&)>;
using TWriterProc = std::function<void(TWriter&)>;
using TStreamProc = std::function<void(TStream&)>;

// What a persistent object's DefineProperties sees: the reader or the writer currently at work.
class TFiler : public TObject {
public:
    explicit TFiler(TStream& stream) : fStream(stream) {}
    // A property of the object's own making: while reading, reader runs when the stream holds name;
    // while writing, writer runs when hasData is true.
    virtual void DefineProperty(const UnicodeString& name, const TReaderProc& reader,
                                const TWriterProc& writer, bool hasData) = 0;
    // The same for raw bytes, given to the procedures as a stream.
    virtual void DefineBinaryProperty(const UnicodeString& name, const TStreamProc& reader,
                                      const TStreamProc& writer, bool hasData) = 0;
    TComponent* Root() const { return fRoot; }
    // No inherited forms here: always null, so every defined property decides by its own data.
    TPersistent* Ancestor() const { return nullptr; }
    TStream& Stream() { return fStream; }

protected:
    TStream& fStream;
    TComponent* fRoot = nullptr;
};

// Reads typed values and components. Anything malformed or truncated raises EReadError; the reader
// never reads past the stream's end and never allocates more than the stream still holds.
class TReader : public TFiler {
public:
    explicit TReader(TStream& stream);

    void DefineProperty(const UnicodeString& name, const TReaderProc& reader, const TWriterProc& writer,
                        bool hasData) override;
    void DefineBinaryProperty(const UnicodeString& name, const TStreamProc& reader, const TStreamProc& writer,
                              bool hasData) override;

    // The type of the next value, without consuming it.
    TValueType NextValue();
    TValueType ReadValue();
    // True at a vaNull: the end of a list, of a component's properties or of its children.
    bool EndOfList();
    void ReadListBegin();
    void ReadListEnd();
    // vaInt8, vaInt16 or vaInt32 (ReadInt64 also vaInt64).
    int32_t ReadInteger();
    int64_t ReadInt64();
    // vaString, vaLString (8-bit, Windows-1252), vaWString (UTF-16) or vaUTF8String.
    UnicodeString ReadString();
    bool ReadBoolean();
    // vaIdent, or the fixed words False, True, nil and Null.
    UnicodeString ReadIdent();
    // A length byte and UTF-8 bytes (property and class names).
    UnicodeString ReadStr();
    void ReadSignature();
    // Skips one value of any type.
    void SkipValue();

    // Reads a whole component tree into root (with root null, creates the root by its class name
    // without owner). Children are created by class name with their parent's GetChildOwner() as owner,
    // or read into the owner's existing component of the same name and class. Links to components are
    // resolved once the tree is read, then every component read gets Loaded().
    // On an error the components the reader created are destroyed and the error propagates.
    TComponent* ReadRootComponent(TComponent* root);

    // Called for a property that neither the table nor DefineProperties knows: true skips its value,
    // false (or no handler) raises EReadError "Property x does not exist".
    std::function<bool(TReader& reader, const UnicodeString& message)> OnError;

private:
    void Read(void* buf, int64_t count);
    int64_t Remaining();
    int64_t ReadLength(int64_t unitSize);
    TComponent* ReadComponent(TComponent* instance, TComponent* owner, TComponent* parent, int depth);
    void ReadProperties(TPersistent* instance, const UnicodeString& path, int depth);
    void ReadProperty(TPersistent* instance, const UnicodeString& name, const UnicodeString& path, int depth);
    bool ReadPublished(TPersistent* instance, const UnicodeString& name);
    void SkipValue(int depth);

    struct Fixup {
        TPersistent* instance;
        const TPropertyInfo* property;
        UnicodeString name;
    };
    std::vector<Fixup> fFixups;
    std::vector<TComponent*> fLoaded;
    std::vector<TComponent*> fCreated;
    UnicodeString fPropName;
    bool fPropHandled = false;
    int64_t fSize;
};

// Writes typed values and components; integers take the smallest form that holds them, strings the
// 8-bit form when all ASCII, else UTF-8 (UTF-16 when they hold unpaired surrogates).
class TWriter : public TFiler {
public:
    explicit TWriter(TStream& stream) : TFiler(stream) {}

    void DefineProperty(const UnicodeString& name, const TReaderProc& reader, const TWriterProc& writer,
                        bool hasData) override;
    void DefineBinaryProperty(const UnicodeString& name, const TStreamProc& reader, const TStreamProc& writer,
                              bool hasData) override;

    void WriteValue(TValueType v);
    void WriteListBegin() { WriteValue(vaList); }
    void WriteListEnd() { WriteValue(vaNull); }
    void WriteInteger(int64_t v);
    void WriteString(const UnicodeString& s);
    void WriteWideString(const UnicodeString& s);
    void WriteUTF8String(const UnicodeString& s);
    void WriteBoolean(bool v) { WriteValue(v ? vaTrue : vaFalse); }
    void WriteIdent(const UnicodeString& ident);
    void WriteNil() { WriteValue(vaNil); }
    void WriteBinary(const void* data, int32_t size);
    // Raises EWriteError for names over 255 bytes in UTF-8.
    void WriteStr(const UnicodeString& s);
    void WriteSignature();

    // The signature and the component tree: class, name, the published properties that differ from
    // their defaults, the defined properties, then the children.
    void WriteRootComponent(TComponent* root);
    void WriteComponent(TComponent* c);

private:
    void WriteProperties(TPersistent* instance, const UnicodeString& path);
    void WritePropName(const UnicodeString& name);
    void WriteRaw(const void* data, int32_t size) { fStream.WriteBuffer(data, size); }
    UnicodeString fPath;
};

// Stream conveniences: a whole component tree with its signature.
void WriteComponent(TStream& stream, TComponent* root);
// With instance null, creates the root by class name (owner null) and returns it.
TComponent* ReadComponent(TStream& stream, TComponent* instance);

} // namespace tk
