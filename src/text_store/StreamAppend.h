// A load from a stream in steps: each step appends the paragraphs it finished to the store, which
// stays consistent and editable between steps.
#pragma once

#include "VelaMemo/text_store/VMSupport.h"

#include <cstdint>
#include <memory>

namespace vela {

// Reads a stream from its position into a store, as LoadFromStream does, but in steps. The first step
// empties nothing: call it on a store emptied as for LoadFromStream. Between steps the store holds the
// text up to the last paragraph break read, the break itself not yet: the paragraph being read stays
// with the load, so that the store's text is always a prefix of the stream's. The store may be edited
// between steps (records appended at its end only follow its edited state); a step appends after
// whatever the store's last paragraph has become. The stream must outlive the load.
class TvmStreamAppend {
public:
    TvmStreamAppend(TParagraphsList& List, tk::TStream& Stream, bool Ascii, char16_t NullReplacement,
                    bool DiscardTrailingSpaces);
    ~TvmStreamAppend();
    TvmStreamAppend(const TvmStreamAppend&) = delete;
    TvmStreamAppend& operator=(const TvmStreamAppend&) = delete;

    // Reads on until Chars characters in all are read and a paragraph is finished, or to the end of
    // the stream; true once the whole text is in. A stream that fails raises its exception after the
    // store was ended as it stands, the part of the paragraph read last included; the load is then
    // done.
    bool Step(int64_t Chars);
    bool Done() const { return fDone; }
    // Characters of the stream now in the store (the break before the paragraph being read included),
    // and characters the stream holds.
    int64_t CharsRead() const;
    int64_t CharsTotal() const;
    // The kind of the last break read.
    TvmsLineBreak LineBreak() const { return fLineBreak; }

private:
    TParagraphsList& fList;
    tk::TStream& fStream;
    TvmsLineBreak fLineBreak = vsbCRLF;
    TvmProgressEvent fNoProgress;
    std::unique_ptr<TParagraphsList::TStreamLoader> fLoader;
    bool fStarted = false;
    bool fDone = false;
};

} // namespace vela
