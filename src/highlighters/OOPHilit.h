// The Object Pascal highlighter: reserved words, assembler mnemonics inside asm blocks, symbols, strings
// and character constants, three comment forms, compiler directives, property declarations and numbers,
// each token class styled by a THighlightInfo property.
#pragma once

#include "VelaMemo/highlighters/ExtHilit.h"
#include "VelaMemo/highlighters/KeywordFormats.h"
#include "VelaMemo/highlighters/NbHilit.h"

namespace vela {

// Tab, space, the quotes and ( ) * + , - . / : ; < = > [ ] ^ { }.
extern const TvmCharSet OOPDelimiters;

class TOOPHighlighter;

// Stands behind KeywordsOvr: reads the keyword formats of older streams ("Formats"), writes nothing.
class TOOPKeywordList : public tk::TPersistent {
public:
    explicit TOOPKeywordList(TOOPHighlighter* parent) : ParentHighlighter(parent) {}
    void DefineProperties(tk::TFiler* filer) override;
    TOOPHighlighter* ParentHighlighter;
};

class TOOPHighlighter : public TCustomExtHighlighter {
public:
    // Keyword index ranges, in the order "ModFormats" and "Formats" indices refer to.
    static constexpr int32_t kReservedCount = 85, kAsmFirst = 85, kAsmEnd = 251, kKeywordCount = 266;
    static constexpr int32_t kPropertyWordsFirst = 79, kAsmKeyword = 85;
    // Start/stop key indices.
    enum : int32_t { ssProperty, ssString, ssCharConst, ssLineComment, ssDirective, ssBrace, ssParAst, ssAsm = 12 };

    explicit TOOPHighlighter(tk::TComponent* AOwner);
    ~TOOPHighlighter() override;

#define VM_OOP_CLASS(Name, field)                                                                            \
    THighlightInfo* Name() const { return field.get(); }                                                     \
    void Set##Name(THighlightInfo* v) { field->Assign(v); }
    VM_OOP_CLASS(KeywordsOOP, fOOPKeywords)
    VM_OOP_CLASS(KeywordsASM, fASMKeywords)
    VM_OOP_CLASS(ASMHighlight, fAsmHighlight)
    VM_OOP_CLASS(Strings, fStringsHilit)
    VM_OOP_CLASS(CommentSingleLine, fCommentSingleLine)
    VM_OOP_CLASS(CommentBrace, fCommentBrace)
    VM_OOP_CLASS(CommentParAst, fCommentParAst)
    VM_OOP_CLASS(Directives, fDirectives)
    VM_OOP_CLASS(Numbers, fNumbers)
    VM_OOP_CLASS(Properties, fProperties)
    VM_OOP_CLASS(Symbols, fSymbols)
#undef VM_OOP_CLASS
    TOOPKeywordList* KeywordsOvr() const { return fKeywordsOvr.get(); }
    TNumberHighlighter* NumberHighlighter() const { return fNumHilit.get(); }

    void ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase) override;
    bool FindStop(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) override;

    // The OnKeyword handler: property words only inside a property declaration, "ASM" only where the asm
    // block begins.
    void GetKeywordConfirmation(tk::TObject* Sender, TVelaNavigator* StartKey, TVelaNavigator* StopKey,
                                int32_t KIndex, bool& Accept);
    // The number highlighter's OnQueryHilit: numbers in plain code and asm blocks.
    void GetNumberConfirmation(tk::TObject* Sender, int16_t Scope, bool& DoHilit);
    void HighlightChange(tk::TObject* Sender);

    void Loaded() override;
    void DefineProperties(tk::TFiler* filer) override;
    const tk::TPropertyTable* PublishedProperties() const override;
    // Reads the "Formats" list: keyword i takes the i-th six numbers, marked as customised.
    void ReadFormats(tk::TReader& reader);

private:
    std::unique_ptr<THighlightInfo> fOOPKeywords, fPreviousOOPKeywords, fASMKeywords, fPreviousASMKeywords,
        fAsmHighlight, fStringsHilit, fCommentSingleLine, fCommentBrace, fCommentParAst, fDirectives, fNumbers,
        fProperties, fSymbols;
    std::unique_ptr<TOOPKeywordList> fKeywordsOvr;
    bool fApplyHChange = false;
    std::unique_ptr<TNumberHighlighter> fNumHilit;
};

} // namespace vela
