/*
 * Colours Object Pascal source by filling two tables of the base highlighter, single keywords and
 * start/stop pairs, and by running a number highlighter after them. Context numbers steer what may
 * match where: a range or word puts its context on the text, and an entry applies in the scope
 * that equals it. The constructor fills the tables, and later code addresses entries by position,
 * so table order, the header's constants and stored keyword formats must agree. Token class
 * changes arrive in HighlightChange, which copies the style into the entries; while a stream loads
 * they wait for Loaded.
 */
#include "VelaMemo/highlighters/OOPHilit.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/highlighters/CharSets.h"
#include "VelaMemo/highlighters/HilitProperties.h"
#include "VelaMemo/highlighting/KeyEngineWork.h"
#include "VelaMemo/toolkit/rtl/Filer.h"

namespace vela {

using namespace keyengine;

namespace {

// Positions here are keyword indices 0 to 84. The last six, "implements" (79) to "write" (84), are
// the words GetKeywordConfirmation limits to property declarations, so a new ordinary word must go
// before them and the header's constants must move with it.
const char16_t* const kReserved[TOOPHighlighter::kReservedCount] = {
u"and",
u"array",
u"as",
u"automated",
u"begin",
u"case",
u"class",
u"const",
u"constructor",
u"default",
u"destructor",
u"dispinterface",
u"div",
u"do",
u"downto",
u"dynamic",
u"else",
u"end",
u"except",
u"exports",
u"far",
u"file",
u"finalization",
u"finally",
u"for",
u"function",
u"goto",
u"if",
u"implementation",
u"in",
u"inherited",
u"initialization",
u"inline",
u"interface",
u"is",
u"label",
u"library",
u"mod",
u"message",
u"nil",
u"not",
u"object",
u"of",
u"on",
u"or",
u"out",
u"overload",
u"override",
u"packed",
u"private",
u"procedure",
u"program",
u"property",
u"protected",
u"public",
u"published",
u"raise",
u"record",
u"register",
u"repeat",
u"resourcestring",
u"set",
u"shl",
u"shr",
u"string",
u"then",
u"threadvar",
u"to",
u"try",
u"type",
u"unit",
u"until",
u"uses",
u"var",
u"virtual",
u"while",
u"with",
u"xor",
u"absolute",
u"implements",
u"index",
u"nodefault",
u"read",
u"stored",
u"write"};

// These take indices 85 to 250, and "ASM" must stay first because kAsmKeyword is 85. Some words
// are in both tables, such as "and" (0) and "AND" (93); only their scopes keep them apart.
const char16_t* const kAssembler[TOOPHighlighter::kAsmEnd - TOOPHighlighter::kAsmFirst] = {
u"ASM",
u"END",
u"AAA",
u"AAS",
u"AAD",
u"AAM",
u"ADC",
u"ADD",
u"AND",
u"BOUND",
u"BSF",
u"BSR",
u"BT",
u"BTC",
u"BTR",
u"BTS",
u"CALL",
u"CMP",
u"CBW",
u"CWD",
u"CDQ",
u"CWDE",
u"CLC",
u"CLD",
u"CLI",
u"CMC",
u"CMPSB",
u"CMPSD",
u"CMPSW",
u"DAA",
u"DAS",
u"DEC",
u"DIV",
u"ENTER",
u"HLT",
u"IDIV",
u"IMUL",
u"IN",
u"INC",
u"INSB",
u"INSW",
u"INSD",
u"INT",
u"INTO",
u"IRET",
u"IRETD",
u"JA",
u"JAE",
u"JBE",
u"JC",
u"JE",
u"JCXZ",
u"JG",
u"JGE",
u"JMP",
u"JO",
u"JNA",
u"JNO",
u"JB",
u"JNAE",
u"JNB",
u"JNC",
u"JZ",
u"JNE",
u"JNZ",
u"JNBE",
u"JS",
u"JNS",
u"JP",
u"JPE",
u"JNP",
u"JPO",
u"JL",
u"JNGE",
u"JNL",
u"JLE",
u"JNG",
u"JNLE",
u"JECXZ",
u"LAHF",
u"LEA",
u"LEAVE",
u"LDS",
u"LES",
u"LFS",
u"LGS",
u"LODSB",
u"LODSW",
u"LODSD",
u"LOOP",
u"LOCK",
u"REP",
u"REPE",
u"REPZ",
u"REPNE",
u"REPNZ",
u"SEGES",
u"SEGCS",
u"SEGSS",
u"SEGDS",
u"SEGFS",
u"SEGGS",
u"LOOPE",
u"LOOPZ",
u"LOOPNE",
u"LOOPNZ",
u"LOOPD",
u"LOOPDE",
u"LOOPDZ",
u"LOOPDNE",
u"LOOPDNZ",
u"MOV",
u"MOVSX",
u"MOVZX",
u"MOVSB",
u"MOVSW",
u"MOVSD",
u"MUL",
u"NEG",
u"NOP",
u"NOT",
u"OR",
u"OUT",
u"OUTSB",
u"OUTSW",
u"OUTSD",
u"POP",
u"POPF",
u"POPA",
u"POPAD",
u"POPFD",
u"PUSH",
u"PUSHF",
u"PUSHA",
u"PUSHAD",
u"PUSHFD",
u"RET",
u"RETN",
u"RETF",
u"SUB",
u"SBB",
u"RCL",
u"RCR",
u"ROL",
u"ROR",
u"SAL",
u"SHL",
u"SAR",
u"SHR",
u"SHLD",
u"SHRD",
u"SAHF",
u"SCASB",
u"SCASW",
u"SCASD",
u"STC",
u"STD",
u"STI",
u"STOSB",
u"STOSW",
u"STOSD",
u"TEST",
u"WAIT",
u"XCHG",
u"XLAT",
u"XOR"};

// The 15 symbols take indices 251 to 265. Nothing ties the array's size to kKeywordCount (266), so
// the two must be changed together.
const char16_t* const kSymbols[] = {u"(", u")", u",", u".", u";", u":", u"=", u"[", u"]", u"<", u">", u"+", u"-", u"*", u"^"};

constexpr TWordOptions kWordOptions = WordOpt(woWholeWordsOnly);
constexpr TKeyFontStyles kBold = 1, kItalic = 2, kUnderline = 4;
// Serves both as the context of an asm block and as the scope of the entries that apply inside it.
// It must differ from the contexts of the other words and ranges, or mnemonics would match inside
// those too.
constexpr int16_t kAsmContext = 6;

std::unique_ptr<THighlightInfo> Info(tk::TFontStyles style, tk::TColor back, tk::TColor fore) {
    return std::make_unique<THighlightInfo>(false, style, back, fore);
}

// Copies the look alone; the entry's other fields stay, so restyling a class does not change where
// its entries match.
void TakeClass(TKeywordInfo& a, const THighlightInfo& cls) {
    a.Style = cls.KeyStyle();
    a.Backgnd = cls.Background();
    a.Foregnd = cls.Foreground();
}

} // namespace

// "#" and "$" are left out on purpose of matching: "$FF" stays one word, which the number pass
// needs, and "#13" is a word that does not begin like a number. "." is a delimiter, so "3.14" is
// coloured as the two numbers 3 and 14.
const TvmCharSet OOPDelimiters = CharSetOf(u"\t \"'()*+,-./:;<=>[]^{}");

// Hands the list to the parent's ReadFormats, since the keywords live there. The final false says
// there is nothing to store, which is why the write callback can be empty.
void TOOPKeywordList::DefineProperties(tk::TFiler* filer) {
    filer->DefineProperty(
        u"Formats",
        [this](tk::TReader& r) {
            if (ParentHighlighter) ParentHighlighter->ReadFormats(r);
        },
        [](tk::TWriter&) {}, false);
}

TOOPHighlighter::TOOPHighlighter(tk::TComponent* AOwner)
    : TCustomExtHighlighter(AOwner), fOOPKeywords(Info(tk::TFontStyles{tk::fsBold}, -1, -1)),
      fPreviousOOPKeywords(Info(tk::TFontStyles{tk::fsBold}, -1, -1)),
      fASMKeywords(Info(tk::TFontStyles{tk::fsBold}, 0x00FFFF, -1)),
      fPreviousASMKeywords(Info(tk::TFontStyles{tk::fsBold}, 0x00FFFF, -1)),
      fAsmHighlight(Info(tk::TFontStyles{}, -1, 0x800080)),
      fStringsHilit(Info(tk::TFontStyles{tk::fsItalic}, 0xC0C0C0, 0x000000)),
      fCommentSingleLine(Info(tk::TFontStyles{tk::fsItalic}, -1, 0xFF0000)),
      fCommentBrace(Info(tk::TFontStyles{tk::fsItalic}, -1, 0x800000)),
      fCommentParAst(Info(tk::TFontStyles{tk::fsItalic}, -1, 0x008000)),
      fDirectives(Info(tk::TFontStyles{tk::fsItalic}, 0x808000, 0xFFFFFF)),
      fNumbers(Info(tk::TFontStyles{}, -1, 0x0000FF)), fProperties(Info(tk::TFontStyles{}, -1, -1)),
      fSymbols(Info(tk::TFontStyles{}, -1, -1)), fKeywordsOvr(std::make_unique<TOOPKeywordList>(this)),
      fNumHilit(std::make_unique<TNumberHighlighter>(nullptr)) {
    // The two fPrevious... objects are not hooked: they are the earlier state that
    // MergeKeywordClass is given beside the current class, not styles of their own.
    for (THighlightInfo* h : {fOOPKeywords.get(), fASMKeywords.get(), fAsmHighlight.get(), fStringsHilit.get(),
                              fCommentSingleLine.get(), fCommentBrace.get(), fCommentParAst.get(),
                              fDirectives.get(), fNumbers.get(), fProperties.get(), fSymbols.get()})
        h->OnChange = [this](tk::TObject* sender) { HighlightChange(sender); };

    fDelimiters = OOPDelimiters;
    fKeywords->BeginUpdate();
    // The three loops must run in this order, as it gives the words the indices the header's
    // ranges describe.
    for (const char16_t* k : kReserved) fKeywords->AddExtKeyWord(k, kWordOptions, kBold, 1, 0, 0, 0, -1, -1);
    // Assembler mnemonics apply only in the asm block's context.
    for (const char16_t* k : kAssembler)
        fKeywords->AddExtKeyWord(k, kWordOptions, kBold, 7, kAsmContext, 0, 0, 0x00FFFF, -1);
    // Symbols go without the whole-word option the other two groups carry. Their scope is 0, so
    // these entries do not apply in an asm block.
    for (const char16_t* k : kSymbols) fKeywords->AddExtKeyWord(k, 0, 0, 9, 0, 0, 0, -1, -1);
    fKeywords->EndUpdate();

    TExtStartStopList& ss = *fStartStopKeys;
    const TssOptions parStop = SSOpt(ssoParStop);
    // The declaration gets context 0, the same as plain code, so ordinary keywords and numbers
    // still match inside it. What sets it apart is that its attribute is keyed, and
    // GetKeywordConfirmation tests just that.
    ss.AddExStartStopKey(u"property", u";", kWordOptions, 0, 0, 0, 0, 0, -1, -1, 0);
    // Keys that work in plain code and in asm blocks are added once for each scope. The order
    // fixes the indices: property 0, then 1 to 6 for plain code, 7 to 11 for asm without "#", and
    // "asm" itself 12. HighlightChange and FindStop rely on these numbers.
    for (int16_t scope : {int16_t(0), kAsmContext}) {
        ss.AddExStartStopKey(u"'", u"'", 0, kItalic, scope ? 8 : 2, scope, 0, 0, 0xC0C0C0, 0x000000, parStop);
        if (scope == 0) ss.AddExStartStopKey(u"#", u"", 0, kItalic, 2, 0, 0, 0, 0xC0C0C0, 0x000000, parStop);
        // An empty stop key with parStop lets the comment end with its paragraph. The brace and
        // "(*" forms lack that option because they may span paragraphs.
        ss.AddExStartStopKey(u"//", u"", 0, kItalic, 3, scope, 0, 0, -1, 0xFF0000, parStop);
        ss.AddExStartStopKey(u"{$", u"}", 0, kItalic, 4, scope, 0, 0, 0x808000, 0xFFFFFF, 0);
        ss.AddExStartStopKey(u"{", u"}", 0, kItalic, 3, scope, 0, 0, -1, 0x800000, 0);
        ss.AddExStartStopKey(u"(*", u"*)", 0, kItalic, 3, scope, 0, 0, -1, 0x008000, 0);
    }
    ss.AddExStartStopKey(u"asm", u"end", kWordOptions, kUnderline, kAsmContext, 0, 0, 0, -1, 0x800080, 0);

    OnKeyword = [this](tk::TObject* s, TVelaNavigator* a, TVelaNavigator* b, int32_t k, bool& accept) {
        GetKeywordConfirmation(s, a, b, k, accept);
    };
    fNumHilit->SetDelimiters(OOPDelimiters);
    fNumHilit->SetForeground(0x0000FF);
    // No table entry has 5 as its scope, so no keyword or range starts inside a number.
    fNumHilit->SetContextNum(5);
    fNumHilit->OnQueryHilit = [this](tk::TObject* s, int16_t scope, bool& doHilit) {
        GetNumberConfirmation(s, scope, doHilit);
    };
}

TOOPHighlighter::~TOOPHighlighter() = default;

// Numbers come second because their pass decides from the attribute entries in the paragraph, so
// it has to see those the keyword pass leaves.
void TOOPHighlighter::ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase) {
    TCustomExtHighlighter::ApplyKeywordsList(Start, Stop, KeywordBase);
    fNumHilit->ApplyKeywordsList(Start, Stop, KeywordBase);
}

// Accept is changed for two cases and otherwise keeps the caller's value. Property words have
// scope 0, and the one keyed range with context 0 is the property declaration, so a keyed
// attribute is proof enough. "ASM" needs an attribute entry at its own offset: with a block entry
// at 4, the word at 4 is accepted, while one at 12 with no entry there is refused.
void TOOPHighlighter::GetKeywordConfirmation(tk::TObject*, TVelaNavigator* StartKey, TVelaNavigator*,
                                             int32_t KIndex, bool& Accept) {
    if (KIndex >= kPropertyWordsFirst && KIndex < kReservedCount) {
        Accept = IsKeyed(*StartKey->GetpDynInfo());
    } else if (KIndex == kAsmKeyword) {
        const int32_t nb = StartKey->DynNb();
        Accept = nb > 0 && GetDynArray(*StartKey->Par())[nb - 1].DynOffset == StartKey->ParOffset();
    }
}

// Overwrites the number highlighter's own choice, so its Scope and Priority have no say here.
// Strings (2 and 8), comments (3) and directives (4) are refused, as is -32768, which stands for
// an active attribute that is not keyed.
void TOOPHighlighter::GetNumberConfirmation(tk::TObject*, int16_t Scope, bool& DoHilit) {
    DoHilit = Scope == 0 || Scope == kAsmContext;
}

// A character constant ("#" and digits) ends at the first character that is not a digit.
bool TOOPHighlighter::FindStop(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) {
    Nav1.RightOfDyn();
    const DynInfoRec d = *Nav1.GetpDynInfo();
    const int32_t lvl = DynToLevel(d);
    // KeyIndex holds a start/stop key as SSBase plus its index minus 32768, so with SSBase 0 a
    // character constant reads -32766. Other ranges go to the base search, with Nav1 already moved
    // by RightOfDyn.
    if (!(fActive && lvl >= 0 && lvl <= vmMaxKeyLevel && d.KeyIndex[lvl] == SSBase + ssCharConst - 32768))
        return TCustomExtHighlighter::FindStop(Nav1, Nav2, SSBase);
    ParInfo* par = Nav1.Par();
    const int32_t parNb = Nav1.ParNumber();
    const int32_t len = GetParLength(*par);
    const char16_t* text = ParChars(*par);
    // The search ends at Nav2 if it is in this paragraph, otherwise at the paragraph's end.
    const int32_t last = Nav2.ParNumber() == parNb ? std::min(Nav2.ParOffset(), len) : len;
    int32_t x = Nav1.ParOffset();
    while (x < len && x <= last && text[x] >= u'0' && text[x] <= u'9') ++x;
    // Digits reach past the searched stretch and the text goes on, so the end is still unknown.
    // With last 5 and digits at 2 to 5, x is 6 and the result is false; digits up to the
    // paragraph's end do count as a stop.
    if (x > last && x < len) return false;
    // The attribute of the first entry before Nav1 at a lower level resumes.
    DynInfoRec e = *GetStartDynAttrib(*par);
    for (int32_t i = Nav1.DynNb() - 1; i >= 0; --i)
        if (DynToLevel(GetDynArray(*par)[i]) < lvl) {
            e = GetDynArray(*par)[i];
            break;
        }
    // The paragraph may itself begin inside a range of this level; then there is no outer
    // attribute here to resume and the default is used.
    if (DynToLevel(e) >= lvl) e = DefaultDynInfo;
    // The resumed attribute begins no key at x, so it must not carry the start key length of the
    // entry it was copied from.
    e.StartKlen = 0;
    ForgetDynNb(Nav2);
    Nav2.SetParNumber(parNb);
    GoToOffset(Nav2, x);
    Nav2.AddDyn(e);
    // The new entry changes the paragraph's attributes, so its formatted state no longer holds.
    par->ParState.Exclude(vmpFormatted);
    ForgetDynNb(Nav1);
    return true;
}

// Sender tells which class changed, and its style is copied to the table entries of that class.
// During loading the call does nothing unless Loaded has set fApplyHChange. When MergeKeywordClass
// returns false, DesignChanged is skipped as well.
void TOOPHighlighter::HighlightChange(tk::TObject* Sender) {
    if (Loading() && !fApplyHChange) return;
    TExtStartStopList& ss = *fStartStopKeys;
    auto keys = [&](std::initializer_list<int32_t> ks, const THighlightInfo& cls) {
        for (int32_t k : ks)
            if (k < ss.Count()) TakeClass(ss.Items(k)->Attributes, cls);
    };
    if (Sender == fOOPKeywords.get()) {
        if (!keywordformats::MergeKeywordClass(Designing(), *fOOPKeywords, *fPreviousOOPKeywords, *fKeywords,
                                               kReservedCount))
            return;
    } else if (Sender == fASMKeywords.get()) {
        if (!keywordformats::MergeKeywordClass(Designing(), *fASMKeywords, *fPreviousASMKeywords, *fKeywords,
                                               kAsmFirst, kAsmEnd))
            return;
    } else if (Sender == fSymbols.get()) {
        for (int32_t i = kAsmEnd; i < std::min(kKeywordCount, fKeywords->Count()); ++i)
            TakeClass(fKeywords->KeyEntry(i)->BasicPart, *fSymbols);
    } else if (Sender == fAsmHighlight.get()) {
        keys({ssAsm}, *fAsmHighlight);
    } else if (Sender == fProperties.get()) {
        keys({ssProperty}, *fProperties);
    } else if (Sender == fStringsHilit.get()) {
        // The bare numbers 7 to 11 in these calls are the asm-scope twins of the named keys;
        // without them a changed style would show in plain code but not in asm blocks.
        keys({ssString, ssCharConst, 7}, *fStringsHilit);
    } else if (Sender == fCommentSingleLine.get()) {
        keys({ssLineComment, 8}, *fCommentSingleLine);
    } else if (Sender == fDirectives.get()) {
        keys({ssDirective, 9}, *fDirectives);
    } else if (Sender == fCommentBrace.get()) {
        keys({ssBrace, 10}, *fCommentBrace);
    } else if (Sender == fCommentParAst.get()) {
        keys({ssParAst, 11}, *fCommentParAst);
    } else if (Sender == fNumbers.get()) {
        // Numbers have no table entry, so their style goes to the separate number highlighter.
        fNumHilit->SetBackground(fNumbers->Background());
        fNumHilit->SetForeground(fNumbers->Foreground());
        fNumHilit->SetStyle(fNumbers->Style());
        fNumHilit->SetAltFont(fNumbers->AltFont());
    }
    DesignChanged();
}

// Settles the styles after streaming. The previous classes are set to the loaded ones first, so
// that a later change is merged against what was read. Keywords without the customised mark (0x80)
// then take their class style.
void TOOPHighlighter::Loaded() {
    fPreviousOOPKeywords->CopyFrom(*fOOPKeywords);
    fPreviousASMKeywords->CopyFrom(*fASMKeywords);
    keywordformats::ResetUncustomised(*fKeywords, kReservedCount, kWordOptions, 1, *fOOPKeywords);
    keywordformats::ResetUncustomised(*fKeywords, kAsmFirst, kAsmEnd, kWordOptions, 7, *fASMKeywords);
    // The symbols keep what was read for them, but lose the customised mark like every keyword.
    for (int32_t i = kAsmEnd; i < fKeywords->Count(); ++i) fKeywords->KeyEntry(i)->BasicPart.Style &= ~0x80;
    // Loading may still be in effect until the inherited Loaded runs, and HighlightChange would
    // return at once without this flag. The two keyword classes and the symbols are not in the
    // list, as they were settled above.
    fApplyHChange = true;
    for (THighlightInfo* h : {fAsmHighlight.get(), fStringsHilit.get(), fCommentSingleLine.get(),
                              fCommentBrace.get(), fCommentParAst.get(), fNumbers.get(), fDirectives.get(),
                              fProperties.get()})
        HighlightChange(h);
    fApplyHChange = false;
    TCustomExtHighlighter::Loaded();
}

void TOOPHighlighter::DefineProperties(tk::TFiler* filer) {
    TCustomExtHighlighter::DefineProperties(filer);
    filer->DefineProperty(
        u"ModFormats", [this](tk::TReader& r) { keywordformats::ReadFormats(r, *fKeywords); },
        [this](tk::TWriter& w) {
            // Names the class that goes with an index: fOOPKeywords below 85, fASMKeywords from
            // there on.
            keywordformats::WriteFormats(w, *fKeywords, [this](int32_t i) -> const THighlightInfo& {
                return i < kReservedCount ? *fOOPKeywords : *fASMKeywords;
            });
        },
        true);
}

// Entries are all read before any is stored, so a malformed list leaves the keywords as they were.
void TOOPHighlighter::ReadFormats(tk::TReader& reader) {
    std::vector<TKeywordInfo> infos;
    reader.ReadListBegin();
    while (!reader.EndOfList()) {
        int32_t v[6];
        for (int32_t& x : v) x = reader.ReadInteger();
        // The 0x80 bit marks the entry as customised, which keeps Loaded from resetting it to the
        // class style.
        infos.push_back(TKeywordInfo{static_cast<TWordOptions>(v[0]), static_cast<TKeyFontStyles>(v[1] | 0x80), v[2],
                                     static_cast<TKeyCursor>(v[3]), v[4], v[5]});
    }
    reader.ReadListEnd();
    fKeywords->BeginUpdate();
    // Stops at the shorter of the two lists, so a stream with fewer or more entries than the table
    // is accepted.
    for (int32_t i = 0; i < static_cast<int32_t>(infos.size()) && i < fKeywords->Count(); ++i) {
        // The scope is not among the six numbers read, so it is saved and put back; otherwise a
        // mnemonic could lose its limit to asm blocks.
        const int32_t scope = fKeywords->getScope(i);
        fKeywords->setKeyInfo(i, infos[i]);
        fKeywords->setScope(i, scope);
    }
    fKeywords->EndUpdate();
}

const tk::TPropertyTable* TOOPHighlighter::PublishedProperties() const {
    using H = TOOPHighlighter;
    // Built on the first call and shared by all instances, so the returned pointer stays valid.
    static const tk::TPropertyTable table{
        TVelaHighlighter::PublishedProperties(),
        {
            tk::PersistentProperty(u"KeywordsOOP", &H::KeywordsOOP),
            tk::PersistentProperty(u"KeywordsASM", &H::KeywordsASM),
            tk::PersistentProperty(u"ASMHighlight", &H::ASMHighlight),
            tk::PersistentProperty(u"Strings", &H::Strings),
            tk::PersistentProperty(u"CommentSingleLine", &H::CommentSingleLine),
            tk::PersistentProperty(u"CommentBrace", &H::CommentBrace),
            tk::PersistentProperty(u"CommentParAst", &H::CommentParAst),
            tk::PersistentProperty(u"Directives", &H::Directives),
            tk::PersistentProperty(u"Numbers", &H::Numbers),
            tk::PersistentProperty(u"Properties", &H::Properties),
            tk::PersistentProperty(u"Symbols", &H::Symbols),
            tk::PersistentProperty(u"KeywordsOvr", &H::KeywordsOvr),
            tk::ComponentProperty(u"SubHighlighter", &H::SubHighlighter, &H::SetSubHighlighter),
        }};
    return &table;
}

} // namespace vela
