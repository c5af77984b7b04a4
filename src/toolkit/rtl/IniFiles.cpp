/*
 * Parses ini lines into ordered sections of entries, answers lookups and edits on them in memory,
 * and turns them back into lines. Loading goes from LoadFile through SetStrings into the section
 * vector; saving goes from UpdateFile through GetStrings, and no edit saves by itself. Lookups of
 * a single key scan in order through FindSection and FindEntry, so the first match decides. The
 * pointers these two return reach into vectors and must not be kept across an insertion or
 * erasure.
 */
#include "VelaMemo/toolkit/rtl/IniFiles.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace tk {

TMemIniFile::TMemIniFile(const UnicodeString& fileName, TEncoding* encoding)
    : fFileName(fileName), fEncoding(encoding) {
    LoadFile();
}

void TMemIniFile::LoadFile() {
    fSections.clear();
    if (fFileName.empty()) return;
    struct stat st;
    // Only ENOENT counts as an empty ini; after any other stat failure the load still goes ahead
    // instead of passing for an empty file.
    if (::stat(UnicodeToUtf8(fFileName).c_str(), &st) != 0 && errno == ENOENT) return;
    TStringList lines;
    lines.LoadFromFile(fFileName, fEncoding);
    // With no encoding given, takes over the one the loaded lines report, so that UpdateFile
    // passes the same one when saving.
    if (!fEncoding) fEncoding = lines.Encoding();
    SetStrings(&lines);
}

const TMemIniFile::Section* TMemIniFile::FindSection(const UnicodeString& name) const {
    for (const auto& s : fSections)
        if (AnsiSameText(s.name, name)) return &s;
    return nullptr;
}

TMemIniFile::Section* TMemIniFile::FindSection(const UnicodeString& name) {
    return const_cast<Section*>(static_cast<const TMemIniFile*>(this)->FindSection(name));
}

// Lines kept without '=' are passed over, so a bare line Foo never answers for key Foo. With a=1
// followed by A=2, asking for a gives the first value, 1.
const TMemIniFile::Entry* TMemIniFile::FindEntry(const UnicodeString& section,
                                                 const UnicodeString& ident) const {
    const Section* s = FindSection(section);
    if (!s) return nullptr;
    for (const auto& e : s->entries)
        if (e.hasValue && AnsiSameText(e.key, ident)) return &e;
    return nullptr;
}

UnicodeString TMemIniFile::ReadString(const UnicodeString& section, const UnicodeString& ident,
                                      const UnicodeString& def) const {
    const Entry* e = FindEntry(section, ident);
    return e ? e->value : def;
}

void TMemIniFile::WriteString(const UnicodeString& section, const UnicodeString& ident,
                              const UnicodeString& value) {
    Section* s = FindSection(section);
    if (!s) {
        fSections.push_back(Section{section, {}});
        // push_back may move the sections, so s is taken from the vector afterwards.
        s = &fSections.back();
    }
    // Overwrites in place, so an existing key keeps its position and spelling; a new one goes to
    // the end of its section.
    if (auto* e = const_cast<Entry*>(FindEntry(section, ident))) {
        e->value = value;
        return;
    }
    s->entries.push_back(Entry{ident, value, true});
}

int32_t TMemIniFile::ReadInteger(const UnicodeString& section, const UnicodeString& ident,
                                 int32_t def) const {
    const Entry* e = FindEntry(section, ident);
    return e ? StrToIntDef(e->value, def) : def;
}

void TMemIniFile::WriteInteger(const UnicodeString& section, const UnicodeString& ident, int32_t value) {
    WriteString(section, ident, IntToStr(value));
}

bool TMemIniFile::ReadBool(const UnicodeString& section, const UnicodeString& ident, bool def) const {
    const Entry* e = FindEntry(section, ident);
    if (!e) return def;
    if (SameText(e->value, u"true")) return true;
    if (SameText(e->value, u"false")) return false;
    int32_t v;
    return TryStrToInt(e->value, v) ? v != 0 : def;
}

// Stores 1 or 0, which ReadBool takes through its integer branch rather than the true/false words.
void TMemIniFile::WriteBool(const UnicodeString& section, const UnicodeString& ident, bool value) {
    WriteString(section, ident, value ? u"1" : u"0");
}

// An unknown section still clears strings, so the caller gets an empty list rather than old
// contents. Kept lines without '=' are left out.
void TMemIniFile::ReadSection(const UnicodeString& section, TStrings* strings) const {
    WithUpdate(*strings, [&] {
        strings->Clear();
        if (const Section* s = FindSection(section))
            for (const auto& e : s->entries)
                if (e.hasValue) strings->Add(e.key);
    });
}

void TMemIniFile::ReadSections(TStrings* strings) const {
    WithUpdate(*strings, [&] {
        strings->Clear();
        for (const auto& s : fSections) strings->Add(s.name);
    });
}

void TMemIniFile::ReadSectionValues(const UnicodeString& section, TStrings* strings) const {
    WithUpdate(*strings, [&] {
        strings->Clear();
        if (const Section* s = FindSection(section))
            for (const auto& e : s->entries)
                if (e.hasValue) strings->Add(e.key + u"=" + e.value);
    });
}

bool TMemIniFile::SectionExists(const UnicodeString& section) const {
    return FindSection(section) != nullptr;
}

bool TMemIniFile::ValueExists(const UnicodeString& section, const UnicodeString& ident) const {
    return FindEntry(section, ident) != nullptr;
}

void TMemIniFile::EraseSection(const UnicodeString& section) {
    fSections.erase(std::remove_if(fSections.begin(), fSections.end(),
                                   [&](const Section& s) { return AnsiSameText(s.name, section); }),
                    fSections.end());
}

// Erases only the first match, the entry FindEntry would return; the section stays even when this
// empties it.
void TMemIniFile::DeleteKey(const UnicodeString& section, const UnicodeString& ident) {
    Section* s = FindSection(section);
    if (!s) return;
    const auto it = std::find_if(s->entries.begin(), s->entries.end(),
                                 [&](const Entry& e) { return e.hasValue && AnsiSameText(e.key, ident); });
    if (it != s->entries.end()) s->entries.erase(it);
}

void TMemIniFile::GetStrings(TStrings* list) const {
    WithUpdate(*list, [&] {
        list->Clear();
        for (const auto& s : fSections) {
            list->Add(u"[" + s.name + u"]");
            for (const auto& e : s.entries) list->Add(e.hasValue ? e.key + u"=" + e.value : e.key);
            list->Add(UnicodeString());
        }
    });
}

void TMemIniFile::SetStrings(TStrings* list) {
    fSections.clear();
    Section* current = nullptr;
    const int32_t n = list->Count();
    for (int32_t i = 0; i < n; ++i) {
        const UnicodeString line = Trim(list->Strings(i));
        if (line.empty() || line[0] == u';') continue;
        if (line.front() == u'[' && line.back() == u']') {
            // A line that passes both bracket tests has at least two characters, so the length
            // cannot wrap; [] gives a section with an empty name.
            const UnicodeString name = Trim(line.substr(1, line.size() - 2));
            current = FindSection(name);
            if (!current) {
                fSections.push_back(Section{name, {}});
                current = &fSections.back();
            }
            continue;
        }
        if (!current) continue;
        // The first '=' splits the line: Path = a=b becomes key Path and value a=b.
        const size_t eq = line.find(u'=');
        if (eq == UnicodeString::npos)
            current->entries.push_back(Entry{line, UnicodeString(), false});
        else
            current->entries.push_back(
                Entry{TrimRight(line.substr(0, eq)), TrimLeft(line.substr(eq + 1)), true});
    }
}

void TMemIniFile::UpdateFile() {
    if (fFileName.empty()) return;
    TStringList lines;
    GetStrings(&lines);
    lines.SaveToFile(fFileName, fEncoding);
}

// Without reload the entries stay, and the next UpdateFile writes them under the new name; with
// it, unsaved edits are discarded.
void TMemIniFile::Rename(const UnicodeString& fileName, bool reload) {
    fFileName = fileName;
    if (reload) LoadFile();
}

} // namespace tk
