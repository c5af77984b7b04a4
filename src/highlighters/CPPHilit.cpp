/*
 * Highlights C++ source by filling the inherited keyword and start-stop lists with language data
 * and adjusting the base engine where directives, strings and numbers need special treatment. Text
 * passes through the base search first. FindStart and the two confirmation callbacks decide where
 * a directive or string may open or close, and a private number highlighter then goes over the
 * same range. The colour and style objects are the editable side: a change in one goes through
 * HighlightChange, which copies it into the matching list entries or the number highlighter. While
 * a form is loading those changes are held back, and Loaded replays them once the stored values
 * are in place.
 */
#include "VelaMemo/highlighters/CPPHilit.h"

#include "VelaMemo/control/VelaMemo.h"
#include "VelaMemo/highlighters/CharSets.h"
#include "VelaMemo/highlighters/HilitProperties.h"
#include "VelaMemo/highlighting/KeyEngineWork.h"

namespace vela {

using namespace keyengine;

namespace {

// The array is sized by kKeywordCount, so the table and that constant must change together. A
// table with too few entries would still compile, and the constructor would then hand null
// pointers to AddExtKeyWord.
const char16_t* const kCPPKeywords[TCPPHighlighter::kKeywordCount] = {u"__rrti",
                                                                      u"__automated",
                                                                      u"auto",
                                                                      u"bool",
                                                                      u"break",
                                                                      u"case",
                                                                      u"catch",
                                                                      u"__cdecl",
                                                                      u"_cdecl",
                                                                      u"cdecl",
                                                                      u"char",
                                                                      u"class",
                                                                      u"__classid",
                                                                      u"__closure",
                                                                      u"const",
                                                                      u"const_cast",
                                                                      u"continue",
                                                                      u"__declspec",
                                                                      u"default",
                                                                      u"delete",
                                                                      u"__dispid",
                                                                      u"do",
                                                                      u"double",
                                                                      u"dynamic_cast",
                                                                      u"else",
                                                                      u"enum",
                                                                      u"__except",
                                                                      u"explicit",
                                                                      u"__export",
                                                                      u"_export",
                                                                      u"export",
                                                                      u"__int8",
                                                                      u"__int16",
                                                                      u"__int32",
                                                                      u"__int64",
                                                                      u"unsigned __int64",
                                                                      u"extern",
                                                                      u"false",
                                                                      u"__fastcall",
                                                                      u"_fastcall",
                                                                      u"__finally",
                                                                      u"float",
                                                                      u"for",
                                                                      u"friend",
                                                                      u"goto",
                                                                      u"if",
                                                                      u"__import",
                                                                      u"_import",
                                                                      u"__inline",
                                                                      u"inline",
                                                                      u"int",
                                                                      u"long",
                                                                      u"__msfastcall",
                                                                      u"__msreturn",
                                                                      u"mutable",
                                                                      u"namespace",
                                                                      u"new",
                                                                      u"operator",
                                                                      u"__pascal",
                                                                      u"_pascal",
                                                                      u"private",
                                                                      u"__property",
                                                                      u"protected",
                                                                      u"public",
                                                                      u"__published",
                                                                      u"register",
                                                                      u"reinterpret_cast",
                                                                      u"return",
                                                                      u"short",
                                                                      u"signed",
                                                                      u"sizeof",
                                                                      u"static_cast",
                                                                      u"__stdcall",
                                                                      u"_stdcall",
                                                                      u"struct",
                                                                      u"switch",
                                                                      u"template",
                                                                      u"this",
                                                                      u"__trhead",
                                                                      u"throw",
                                                                      u"true",
                                                                      u"__try",
                                                                      u"try",
                                                                      u"typedef",
                                                                      u"typeid",
                                                                      u"typename",
                                                                      u"union",
                                                                      u"unsigned",
                                                                      u"using",
                                                                      u"virtual",
                                                                      u"void",
                                                                      u"volatile",
                                                                      u"wchar_t",
                                                                      u"while",
                                                                      u"asm",
                                                                      u"_asm",
                                                                      u"__asm"};

// Shared by the constructor and Loaded, so that a built-in keyword is reset with the same matching
// options it was added with. Case counts, as C++ requires: "If" is not the keyword "if".
constexpr TWordOptions kKeywordOptions = WordOpt(woMatchCase) | WordOpt(woWholeWordsOnly);
constexpr TKeyFontStyles kBold = 1, kItalic = 2;

// Tells whether the first p characters of a paragraph are spaces or tabs. With p of 0 the loop
// does not run and the answer is true, so a "#" in the first column qualifies. The caller must
// keep p within the paragraph's length, as there is no check here.
bool OnlyBlanksBefore(const char16_t* text, int32_t p) {
    for (int32_t i = 0; i < p; ++i)
        if (text[i] != u' ' && text[i] != u'\t') return false;
    return true;
}

} // namespace

// One set serves both the keyword matching and the number highlighter, so the two agree on where a
// word or number ends.
const TvmCharSet CPPDelimiters = CharSetOf(u"\t \"'(),-./:;<=>[]{}");

// The number highlighter is created without an owner because the unique_ptr already owns it; a
// component owner as well would mean two parties freeing it.
TCPPHighlighter::TCPPHighlighter(tk::TComponent* AOwner)
    : TCustomExtHighlighter(AOwner),
      fCPPKeywords(std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsBold}, -1, -1)),
      fPreviousCPPKeywords(std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsBold}, -1, -1)),
      fStringsHilit(
          std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsItalic}, 0xC0C0C0, 0x000000)),
      fDirectives(std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsItalic}, 0x808000, 0xFFFFFF)),
      fCommentSingleLine(
          std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsItalic}, -1, 0xFF0000)),
      fCommentMultiline(std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsItalic}, -1, 0x800000)),
      fNumbers(std::make_unique<THighlightInfo>(false, tk::TFontStyles{}, -1, 0x0000FF)),
      fKeywordsOvr(std::make_unique<TCPPKeywordList>()),
      fNumHilit(std::make_unique<TNumberHighlighter>(nullptr)) {
    // fPreviousCPPKeywords is left out on purpose: it is the comparison copy used when the keyword
    // class changes, not something to react to. The handlers are attached after all members exist,
    // so building the objects sets off no HighlightChange.
    for (THighlightInfo* h : {fCPPKeywords.get(), fStringsHilit.get(), fDirectives.get(),
                              fCommentSingleLine.get(), fCommentMultiline.get(), fNumbers.get()})
        h->OnChange = [this](tk::TObject* sender) { HighlightChange(sender); };

    fDelimiters = CPPDelimiters;
    fKeywords->BeginUpdate();
    // Each keyword starts out bold, matching the fsBold that fCPPKeywords was built with, so the
    // class object and the list entries agree before any change arrives.
    for (const char16_t* k : kCPPKeywords)
        fKeywords->AddExtKeyWord(k, kKeywordOptions, kBold, 1, 0, 0, 0, -1, -1);
    fKeywords->EndUpdate();

    // The order of these four calls is a contract. HighlightChange finds a key by its position: 0
    // strings, 1 single-line comments, 2 directives, 3 multi-line comments. Inserting or
    // reordering a key means updating its infos array and the ss constants that the confirmation
    // callbacks compare with.
    TExtStartStopList& ss = *fStartStopKeys;
    ss.AddExStartStopKey(u"\"", u"\"", 0, kItalic, 2, 0, 0, 0, 0xC0C0C0, 0x000000, SSOpt(ssoParStop));
    ss.AddExStartStopKey(u"//", u"", 0, kItalic, 3, 0, 0, 0, -1, 0xFF0000, SSOpt(ssoParStop));
    // The 4 is the context number by which FindStart recognises a directive's record; the two must
    // stay equal.
    ss.AddExStartStopKey(u"#", u"", 0, kItalic, 4, 0, 0, 0, 0x808000, 0xFFFFFF, SSOpt(ssoParStop));
    // This key goes without ssoParStop, which the other three carry, because a C comment may run
    // over several paragraphs.
    ss.AddExStartStopKey(u"/*", u"*/", 0, kItalic, 3, 0, 0, 0, -1, 0x008000, 0);
    // The callbacks capture this and answer through the accept reference; k is the position of the
    // key in the list filled above.
    OnStart = [this](tk::TObject* s, TVelaNavigator* a, TVelaNavigator* b, int32_t k, bool& accept) {
        GetStartConfirmation(s, a, b, k, accept);
    };
    OnStop = [this](tk::TObject* s, TVelaNavigator* a, TVelaNavigator* b, int32_t k, bool& accept) {
        GetStopConfirmation(s, a, b, k, accept);
    };

    fNumHilit->SetCTypeHex(true);
    fNumHilit->SetDelimiters(CPPDelimiters);
    fNumHilit->SetForeground(0x0000FF);
    // Context 5 keeps numbers apart from contexts 2 to 4, which the start-stop keys above use.
    fNumHilit->SetContextNum(5);
    fNumHilit->OnQueryHilit = [this](tk::TObject* s, int16_t scope, bool& doHilit) {
        GetNumberConfirmation(s, scope, doHilit);
    };
}

TCPPHighlighter::~TCPPHighlighter() = default;

// Both passes get the same navigators and keyword base. Numbers come second, and each candidate is
// still subject to GetNumberConfirmation, which turns down those inside another scope.
void TCPPHighlighter::ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase) {
    TCustomExtHighlighter::ApplyKeywordsList(Start, Stop, KeywordBase);
    fNumHilit->ApplyKeywordsList(Start, Stop, KeywordBase);
}

// Wraps the base search with two steps for directives. Before it, Nav2 is moved up to a "#" that
// may open one; after it, a directive that was found is stretched back to the start of its
// paragraph. The result is the base search's own, and the second step is skipped when that is
// false.
bool TCPPHighlighter::FindStart(TVelaNavigator& Nav1, TVelaNavigator& Nav2, int32_t SSBase) {
    Nav1.RightOfDyn();
    // The jump to "#" applies outside an active context. Within one, such as a comment that is
    // still open, a "#" is ordinary text.
    if (Nav1.GetpDynInfo()->Context == 0 || !Nav1.GetpDynInfo()->Active()) {
        if (Nav2.ParNumber() == Nav1.ParNumber()) {
            ParInfo* par = Nav2.Par();
            const char16_t* text = ParChars(*par);
            const int32_t len = GetParLength(*par);
            const int32_t o2 = Nav2.ParOffset();
            // For "  #define" with Nav2 at offset 0 there is nothing before it, the scan stops at
            // x = 2, and Nav2 moves there. Without a "#" in the rest of the paragraph Nav2 stays
            // where it was.
            if (OnlyBlanksBefore(text, o2))
                for (int32_t x = o2; x < len; ++x)
                    if (text[x] == u'#') {
                        GoToOffset(Nav2, x);
                        break;
                    }
        }
    }
    const bool result = TCustomExtHighlighter::FindStart(Nav1, Nav2, SSBase);
    if (result) {
        // A directive's highlight starts at the paragraph start, over the blanks before its "#".
        ParInfo* par = Nav1.Par();
        if (GetDynCount(*par) > 0) {
            TDynInfoArray& dyn = GetDynArray(*par);
            // The loop handles the first active directive record and then stops. A record already
            // at offset 0 is left untouched, so going over the same paragraph again changes
            // nothing.
            for (size_t i = 0; i < dyn.size(); ++i) {
                if (!(dyn[i].Active() && dyn[i].Context == 4)) continue;
                if (dyn[i].DynOffset > 0) {
                    // The length has to be worked out before the offset is cleared. For "  #if"
                    // the record stands at offset 2, so StartKlen becomes 3, covering two blanks
                    // and the "#", and the record then begins at 0.
                    dyn[i].StartKlen = static_cast<uint16_t>(dyn[i].DynOffset + 1);
                    dyn[i].DynOffset = 0;
                    // Records in front of the directive would now come before one that starts at
                    // offset 0, so they are dropped and the directive becomes element 0. The erase
                    // shifts the elements, which is safe here because the loop ends without using
                    // the index again.
                    dyn.erase(dyn.begin(), dyn.begin() + static_cast<std::ptrdiff_t>(i));
                    par->ParState.Exclude(vmpFormatted);
                    // Both navigators may remember a record number from before the erase. They
                    // must forget it before RightOfDyn is called, or it would work from an index
                    // that now means another record.
                    ForgetDynNb(Nav1);
                    ForgetDynNb(Nav2);
                    Nav2.RightOfDyn();
                }
                break;
            }
        }
    }
    return result;
}

// Restricts directives to a "#" with nothing but blanks before it: "  #if" is accepted, "a #b" is
// not. For the other keys Accept keeps the value the caller gave it.
void TCPPHighlighter::GetStartConfirmation(tk::TObject*, TVelaNavigator* StartKey, TVelaNavigator*,
                                           int32_t KIndex, bool& Accept) {
    if (KIndex != ssDirective) return;
    Accept = OnlyBlanksBefore(ParChars(*StartKey->Par()), StartKey->ParOffset());
}

// Keeps an escaped quote from closing a string. Every other key is accepted at once, and so is a
// call without a stop navigator.
void TCPPHighlighter::GetStopConfirmation(tk::TObject*, TVelaNavigator*, TVelaNavigator* StopKey,
                                          int32_t KIndex, bool& Accept) {
    Accept = true;
    if (KIndex != ssString || !StopKey) return;
    ParInfo* par = StopKey->Par();
    // The offset lies just behind the closing quote, so the quote is at after - 1 and the
    // character before it at after - 2. In "a\"b" the inner quote is at index 3, after is 4, and
    // index 2 holds the backslash, so the stop is refused and the string goes on.
    const int32_t after = StopKey->ParOffset();
    // A stop at the end of the paragraph is accepted without looking back, and the lower bound
    // keeps after - 2 from becoming negative.
    if (after == 0 || after >= GetParLength(*par) || after < 2) return;
    if (ParChars(*par)[after - 2] == u'\\') Accept = false;
}

// Scope 0 is text outside any context, so digits in strings, comments and directives keep the look
// of what surrounds them.
void TCPPHighlighter::GetNumberConfirmation(tk::TObject*, int16_t Scope, bool& DoHilit) {
    DoHilit = Scope == 0;
}

// Carries an edited highlight object over to the data the engine reads. The Sender pointer selects
// the branch, so this depends on the objects staying the same for the highlighter's lifetime.
void TCPPHighlighter::HighlightChange(tk::TObject* Sender) {
    // While loading, properties arrive one by one, and applying each would work on a half-read
    // state. Loaded sets fApplyHChange to get past this check for its replay.
    if (Loading() && !fApplyHChange) return;
    THighlightInfo& cur = *fCPPKeywords;
    if (Sender == &cur) {
        // The previous copy lets the merge compare the old class look with the new one. When it
        // returns false, DesignChanged is skipped too.
        if (!keywordformats::MergeKeywordClass(Designing(), cur, *fPreviousCPPKeywords, *fKeywords,
                                               kKeywordCount))
            return;
    } else if (Sender == fNumbers.get()) {
        fNumHilit->SetBackground(fNumbers->Background());
        fNumHilit->SetForeground(fNumbers->Foreground());
        fNumHilit->SetStyle(fNumbers->Style());
        fNumHilit->SetAltFont(fNumbers->AltFont());
    } else {
        // The order must match the AddExStartStopKey calls in the constructor, because k indexes
        // both. The Count check covers a list that holds fewer than four keys.
        const THighlightInfo* infos[] = {fStringsHilit.get(), fCommentSingleLine.get(), fDirectives.get(),
                                         fCommentMultiline.get()};
        for (int32_t k = 0; k < 4; ++k) {
            if (Sender != infos[k] || k >= fStartStopKeys->Count()) continue;
            TKeywordInfo& a = fStartStopKeys->Items(k)->Attributes;
            a.Style = infos[k]->KeyStyle();
            a.Backgnd = infos[k]->Background();
            a.Foregnd = infos[k]->Foreground();
        }
    }
    DesignChanged();
}

// Completes loading in a fixed order: keywords first, then the replay of the other objects, then
// the base class.
void TCPPHighlighter::Loaded() {
    // The snapshot is taken from the loaded class look, so that the next edit is compared with
    // what was stored rather than with the constructor's defaults.
    fPreviousCPPKeywords->CopyFrom(*fCPPKeywords);
    keywordformats::ResetUncustomised(*fKeywords, kKeywordCount, kKeywordOptions, 1, *fCPPKeywords);
    fApplyHChange = true;
    // fCPPKeywords is missing from this list because the reset above has already dealt with the
    // keywords. The flag is raised just for this loop, as Loading() may still be true until the
    // base Loaded has run.
    for (THighlightInfo* h : {fStringsHilit.get(), fCommentSingleLine.get(), fCommentMultiline.get(),
                              fNumbers.get(), fDirectives.get()})
        HighlightChange(h);
    fApplyHChange = false;
    TCustomExtHighlighter::Loaded();
}

// Adds the per-keyword formats to the stored data, since they live in the keyword list and not in
// a published property. The name "ModFormats" is the key in stored forms, so renaming it would cut
// existing ones off from their formats.
void TCPPHighlighter::DefineProperties(tk::TFiler* filer) {
    TCustomExtHighlighter::DefineProperties(filer);
    filer->DefineProperty(
        u"ModFormats", [this](tk::TReader& r) { ReadNewFormats(r); },
        [this](tk::TWriter& w) { WriteFormats(w); }, true);
}

// The keyword class goes along with the list so that single keywords can be weighed against the
// shared look.
void TCPPHighlighter::WriteFormats(tk::TWriter& writer) {
    keywordformats::WriteFormats(writer, *fKeywords, *fCPPKeywords);
}

// Writes straight into the keyword list and triggers no update of its own; when a form is loaded,
// the reset in Loaded comes afterwards.
void TCPPHighlighter::ReadNewFormats(tk::TReader& reader) {
    keywordformats::ReadFormats(reader, *fKeywords);
}

const tk::TPropertyTable* TCPPHighlighter::PublishedProperties() const {
    using H = TCPPHighlighter;
    // Built on the first call and kept, so the returned pointer stays valid for later callers. The
    // parent table is that of TVelaHighlighter, not of the direct base TCustomExtHighlighter, so
    // anything published at that middle level does not come in through this table.
    static const tk::TPropertyTable table{
        TVelaHighlighter::PublishedProperties(),
        {
            tk::PersistentProperty(u"CPPKeywords", &H::CPPKeywords),
            tk::PersistentProperty(u"Strings", &H::Strings),
            tk::PersistentProperty(u"CommentSingleLine", &H::CommentSingleLine),
            tk::PersistentProperty(u"CommentMultiLine", &H::CommentMultiLine),
            tk::PersistentProperty(u"Directives", &H::Directives),
            tk::PersistentProperty(u"Numbers", &H::Numbers),
            tk::PersistentProperty(u"KeywordsOvr", &H::KeywordsOvr),
            tk::ComponentProperty(u"SubHighlighter", &H::SubHighlighter, &H::SetSubHighlighter),
        }};
    return &table;
}

// The two highlighters are registered as classes, while TNumberHighlighter is registered as a
// component under "VelaMemo".
void RegisterExtHighlighters() {
    tk::RegisterClass<TExtHighlighter>();
    tk::RegisterClass<TCPPHighlighter>();
    tk::RegisterComponents(u"VelaMemo", {tk::ClassOf<TNumberHighlighter>()});
}

} // namespace vela
