// The control's text as string lists: one string per paragraph (TVelaParaStrings) and one per display
// line (TVelaLinesStrings). Every change goes through the control's selection operations, so it passes
// the edit pipeline and its notifications like typing does.
#pragma once

#include "VelaMemo/toolkit/rtl/StringList.h"

namespace vela {

class TVelaMemo;

class TVelaMemoStrings : public tk::TStrings {
public:
    explicit TVelaMemoStrings(TVelaMemo* AMemo) : Memo(AMemo) {}
    using tk::TStrings::LoadFromStream;
    using tk::TStrings::SaveToFile;
    using tk::TStrings::SaveToStream;

    // Writes the property "Strings" (one string per paragraph, codes kept) when the text is not empty.
    void DefineProperties(tk::TFiler* filer) override;
    void Assign(tk::TPersistent* source) override;
    void Clear() override;
    void LoadFromStream(tk::TStream& stream, tk::TEncoding* encoding) override;
    void SaveToStream(tk::TStream& stream, tk::TEncoding* encoding) override;
    void SaveToStream(tk::TStream& stream) override;
    void SaveToFile(const tk::UnicodeString& fileName) override;

    TVelaMemo* Memo;

protected:
    tk::UnicodeString GetTextStr() override;
    void SetTextStr(const tk::UnicodeString& text) override;
    void SetUpdateState(bool updating) override;
    void ReadData(tk::TReader& reader);
    void WriteData(tk::TWriter& writer);
};

// Index = paragraph number; a final empty paragraph is not a string.
class TVelaParaStrings : public TVelaMemoStrings {
public:
    using TVelaMemoStrings::TVelaMemoStrings;
    int32_t Add(const tk::UnicodeString& s) override;
    void Delete(int32_t i) override;
    void Insert(int32_t i, const tk::UnicodeString& s) override;

protected:
    tk::UnicodeString Get(int32_t i) override;
    int32_t GetCount() override;
    void Put(int32_t i, const tk::UnicodeString& s) override;
    tk::TObject* GetObject(int32_t i) override;
    void PutObject(int32_t i, tk::TObject* o) override;
};

// Index = true display line number; an empty last line is not a string.
class TVelaLinesStrings : public TVelaMemoStrings {
public:
    using TVelaMemoStrings::TVelaMemoStrings;
    int32_t Add(const tk::UnicodeString& s) override;
    void Delete(int32_t i) override;
    void Insert(int32_t i, const tk::UnicodeString& s) override;

protected:
    tk::UnicodeString Get(int32_t i) override;
    int32_t GetCount() override;
    void Put(int32_t i, const tk::UnicodeString& s) override;
};

} // namespace vela
