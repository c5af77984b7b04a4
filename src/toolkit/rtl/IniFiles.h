// Ini files held in memory: [section] lines followed by key=value lines.
#pragma once

#include "VelaMemo/toolkit/rtl/Encoding.h"
#include "VelaMemo/toolkit/rtl/StringList.h"

#include <vector>

namespace tk {

// Sections and keys compare without regard to case; the first of duplicate keys wins, and duplicate
// sections are merged. Blank lines, lines starting with ';' and lines before the first section are
// dropped on loading; other lines without '=' are kept in their section as they are.
class TMemIniFile : public TObject {
public:
    // Loads fileName when it exists (a missing file is an empty ini); an empty name keeps it in memory.
    explicit TMemIniFile(const UnicodeString& fileName = UnicodeString(), TEncoding* encoding = nullptr);

    const UnicodeString& FileName() const { return fFileName; }
    TEncoding* Encoding() const { return fEncoding; }
    void SetEncoding(TEncoding* e) { fEncoding = e; }

    UnicodeString ReadString(const UnicodeString& section, const UnicodeString& ident,
                             const UnicodeString& def) const;
    void WriteString(const UnicodeString& section, const UnicodeString& ident, const UnicodeString& value);
    // Decimal or $/0x hexadecimal; anything else gives def.
    int32_t ReadInteger(const UnicodeString& section, const UnicodeString& ident, int32_t def) const;
    void WriteInteger(const UnicodeString& section, const UnicodeString& ident, int32_t value);
    // "0"/"false" is false, another integer or "true" is true, anything else gives def.
    bool ReadBool(const UnicodeString& section, const UnicodeString& ident, bool def) const;
    void WriteBool(const UnicodeString& section, const UnicodeString& ident, bool value);

    // Fill strings (after clearing it) with the keys of a section / the section names / the section's
    // key=value lines.
    void ReadSection(const UnicodeString& section, TStrings* strings) const;
    void ReadSections(TStrings* strings) const;
    void ReadSectionValues(const UnicodeString& section, TStrings* strings) const;
    bool SectionExists(const UnicodeString& section) const;
    bool ValueExists(const UnicodeString& section, const UnicodeString& ident) const;
    void EraseSection(const UnicodeString& section);
    void DeleteKey(const UnicodeString& section, const UnicodeString& ident);
    void Clear() { fSections.clear(); }

    // The whole ini as lines: each section's header and lines followed by an empty line.
    void GetStrings(TStrings* list) const;
    // Replaces the whole ini by the parsed lines.
    void SetStrings(TStrings* list);
    // Writes the ini to FileName (nothing for an in-memory one).
    void UpdateFile();
    // Renames the ini; with reload, reads the new file (or empties the ini when it does not exist).
    void Rename(const UnicodeString& fileName, bool reload);

private:
    struct Entry {
        UnicodeString key, value;
        bool hasValue = true; // false: a line kept as it is
    };
    struct Section {
        UnicodeString name;
        std::vector<Entry> entries;
    };
    const Section* FindSection(const UnicodeString& name) const;
    Section* FindSection(const UnicodeString& name);
    const Entry* FindEntry(const UnicodeString& section, const UnicodeString& ident) const;
    void LoadFile();

    UnicodeString fFileName;
    TEncoding* fEncoding;
    std::vector<Section> fSections;
};

} // namespace tk
