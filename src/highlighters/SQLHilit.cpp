/*
 * Sets up SQL highlighting from a keyword list of reserved words and operators, start/stop keys
 * for strings and comments, and an inner number highlighter. The constructor fills the lists in a
 * fixed order and later code reaches the entries by index, so that order is a contract. A change
 * to a style object lands in HighlightChange, which carries the new look to the matching entries
 * and calls DesignChanged. During loading these callbacks are ignored, and Loaded makes up for
 * them. ApplyKeywordsList runs the base class first, then the number highlighter on the same
 * range.
 */
#include "VelaMemo/highlighters/SQLHilit.h"

#include "VelaMemo/highlighters/CharSets.h"
#include "VelaMemo/highlighters/HilitProperties.h"

namespace vela {

namespace {

// Some entries join two words or run two together; they are kept as they are, since "ModFormats"
// indices refer to this order.
const char16_t* const kSQLReserved[TSQLHighlighter::kReservedCount] = {
u"ACTIVE",
u"ADD",
u"ALL",
u"AFTER",
u"ALTER",
u"AND",
u"ANY",
u"AS",
u"ASCASCENDING",
u"AT",
u"AUTO",
u"AUTOINC",
u"AVG",
u"BASE_NAME",
u"BEFORE",
u"BEGIN",
u"BETWEEN",
u"BLOB",
u"BOOLEAN",
u"BOTH",
u"BY",
u"BYTES",
u"CACHE",
u"CAST",
u"CHAR",
u"CHARACTER",
u"CHECK",
u"CHECK_POINT_LENGTH",
u"COLLATE",
u"COLUMN",
u"COMMIT",
u"COMMITTED",
u"COMPUTED",
u"CONDITIONAL",
u"CONSTRAINT",
u"CONTAINING",
u"COUNT",
u"CREATE",
u"CSTRING",
u"CURRENT",
u"CURSOR",
u"DATABASE",
u"DATE",
u"DAY",
u"DEBUG",
u"DEC",
u"DECIMAL",
u"DECLARE",
u"DEFAULT",
u"DELETE",
u"DESC",
u"DESCENDING",
u"DISTINCT DO",
u"DOMAIN",
u"DOUBLE",
u"DROP",
u"ELSE",
u"END",
u"ENTRY_POINT",
u"ESCAPE",
u"EXCEPTION",
u"EXECUTE",
u"EXISTS",
u"EXIT",
u"EXTERNAL",
u"EXTRACT",
u"FILE",
u"FILTER",
u"FLOAT",
u"FOR",
u"FOREIGN",
u"FROM",
u"FULL",
u"FUNCTION",
u"GDSCODE",
u"GENERATOR",
u"GEN_ID",
u"GRANT",
u"GROUP",
u"GROUP_COMMIT_WAIT_TIME",
u"HAVING",
u"HOUR",
u"IF",
u"ININT",
u"INACTIVE",
u"INDEX",
u"INNER",
u"INPUT_TYPE",
u"INSERT",
u"INTEGER",
u"INTO",
u"IS",
u"ISOLATION",
u"JOIN",
u"KEY",
u"LONG",
u"LENGTH",
u"LOGFILE",
u"LOWER",
u"LEADING",
u"LEFT",
u"LEVEL",
u"LIKE",
u"LOG_BUFFER_SIZE",
u"MANUAL",
u"MAX",
u"MAXIMUM_SEGMENT",
u"MERGE",
u"MESSAGE",
u"MIN",
u"MINUTE",
u"MODULE_NAME",
u"MONEY",
u"MONTH",
u"NAMES",
u"NATIONAL",
u"NATURAL",
u"NCHAR",
u"NO",
u"NOT",
u"NULL",
u"NUM_LOG_BUFFERS",
u"NUMERIC",
u"OF",
u"ON",
u"ONLY",
u"OPTION",
u"OR",
u"ORDER",
u"OUTER",
u"OUTPUT_TYPE",
u"OVERFLOW",
u"PAGE_SIZE",
u"PAGE",
u"PAGES",
u"PARAMETER",
u"PASSWORD",
u"PLAN",
u"POSITION",
u"POST_EVENT",
u"PRECISION",
u"PROCEDURE",
u"PROTECTED",
u"PRIMARY",
u"PRIVILEGES",
u"RAW_PARTITIONS",
u"RDB$DB_KEY",
u"READ",
u"REAL",
u"RECORD_VERSION",
u"REFERENCES",
u"RESERV",
u"RESERVING",
u"RETAIN",
u"RETURNING_VALUES",
u"RETURNS",
u"REVOKE",
u"RIGHT ROLLBACK",
u"SCHEMA",
u"SECOND",
u"SEGMENT",
u"SELECT",
u"SET",
u"SHADOW",
u"SHARED",
u"SHOW",
u"SINGULAR",
u"SIZE",
u"SMALLINT",
u"SNAPSHOT",
u"SOME",
u"SORT",
u"SQLCODE",
u"STABILITY",
u"STARTING",
u"STARTS",
u"STATISTICS",
u"SUB_TYPE",
u"SUBSTRING",
u"SUM",
u"SUSPEND",
u"TABLE",
u"THEN",
u"TIME",
u"TIMESTAMP",
u"TIMEZONE_HOUR",
u"TIMEZONE_MINUTE",
u"TO",
u"TRAILING",
u"TRANSACTION",
u"TRIGGER",
u"TRIM",
u"UNCOMMITTED",
u"UNION",
u"UNIQUE",
u"UPDATE",
u"UPPER",
u"USER",
u"VALUE",
u"VALUES",
u"VARCHAR",
u"VARIABLE",
u"VARYING",
u"VIEW",
u"WAIT",
u"WHEN",
u"WHERE",
u"WHILE",
u"WITH",
u"WORK",
u"WRITE",
u"YEAR"};

// These follow the reserved words in the keyword list, at indices 212 to 219; a change in their
// number has to go with kKeywordCount.
const char16_t* const kSQLOperators[] = {u"(", u")", u"[", u"]", u"/", u"-", u"^", u"+"};

constexpr TWordOptions kReservedOptions = WordOpt(woWholeWordsOnly);
constexpr TKeyFontStyles kBold = 1, kItalic = 2;
constexpr char16_t kNeverInText = u'\x01';

} // namespace

const TvmCharSet SQLDelimiters = CharSetOf(u"\t \"'(),-./:;<=>[]{}");

TSQLHighlighter::TSQLHighlighter(tk::TComponent* AOwner)
    : TCustomExtHighlighter(AOwner),
      fSQLKeywords(std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsBold}, -1, -1)),
      fPreviousSQLKeywords(std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsBold}, -1, -1)),
      fStringsHilit(std::make_unique<THighlightInfo>(false, tk::TFontStyles{}, 0xC0C0C0, 0x000000)),
      fComments(std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsItalic}, -1, 0xFF0000)),
      fOperators(std::make_unique<THighlightInfo>(false, tk::TFontStyles{tk::fsBold}, -1, 0x0000FF)),
      fNumbers(std::make_unique<THighlightInfo>(false, tk::TFontStyles{}, -1, 0x0000FF)),
      fKeywordsOvr(std::make_unique<TExtKeywordList>()), fNumHilit(std::make_unique<TNumberHighlighter>(nullptr)) {
    // The style objects are complete before the callbacks are hooked up, so their initial values
    // raise no change. fPreviousSQLKeywords gets no callback: it only keeps the earlier state that
    // MergeKeywordClass receives along with the current one.
    for (THighlightInfo* h :
         {fSQLKeywords.get(), fStringsHilit.get(), fComments.get(), fOperators.get(), fNumbers.get()})
        h->OnChange = [this](tk::TObject* sender) { HighlightChange(sender); };

    fDelimiters = SQLDelimiters;
    fKeywords->BeginUpdate();
    for (const char16_t* k : kSQLReserved) fKeywords->AddExtKeyWord(k, kReservedOptions, kBold, 1, 0, 0, 0, -1, -1);
    // No whole-word option here: in a+b the sign has word characters on both sides and must still
    // be found.
    for (const char16_t* k : kSQLOperators) fKeywords->AddExtKeyWord(k, 0, kBold, 4, 0, 0, 0, -1, 0x0000FF);
    fKeywords->EndUpdate();

    TExtStartStopList& ss = *fStartStopKeys;
    // The keys are added in the order of the ss enum, from ssDoubleQuote = 0 to ssLineComment = 4,
    // because HighlightChange picks them by those indices. The strings carry ssoParStop, so a
    // missing closing quote does not colour the following paragraphs.
    ss.AddExStartStopKey(u"\"", u"\"", 0, 0, 3, 0, 0, 0, 0xC0C0C0, 0x000000, SSOpt(ssoParStop));
    ss.AddExStartStopKey(u"'", u"'", 0, 0, 3, 0, 0, 0, 0xC0C0C0, 0x000000, SSOpt(ssoParStop));
    ss.AddExStartStopKey(u"/*", u"*/", 0, kItalic, 2, 0, 0, 0, -1, 0x008000, 0);
    // The # key takes its place even while switched off, so -- stays at index 4 and
    // SetUseSharpAsComment has only one character to swap. Its start key has length 1 from the
    // outset, so StartKey[0] exists there.
    ss.AddExStartStopKey(UnicodeString(1, kNeverInText), u"", 0, kItalic, 2, 0, 0, 0, -1, 0x008000,
                         SSOpt(ssoParStop));
    ss.AddExStartStopKey(u"--", u"", 0, kItalic, 2, 0, 0, 0, -1, 0x008000, SSOpt(ssoParStop));

    fNumHilit->SetDelimiters(SQLDelimiters);
    fNumHilit->SetForeground(0x0000FF);
    fNumHilit->SetContextNum(5);
}

TSQLHighlighter::~TSQLHighlighter() = default;

void TSQLHighlighter::SetUseSharpAsComment(bool v) {
    if (v == fUseSharpAsComment) return;
    fUseSharpAsComment = v;
    StartStopInfo& key = *fStartStopKeys->Items(ssSharpComment);
    key.StartKey[0] = v ? u'#' : kNeverInText;
    fStartStopKeys->SetDelChecked(false); // the start keys are prepared again
    DesignChanged();
}

void TSQLHighlighter::ApplyKeywordsList(TVelaNavigator& Start, TVelaNavigator& Stop, int32_t KeywordBase) {
    TCustomExtHighlighter::ApplyKeywordsList(Start, Stop, KeywordBase);
    fNumHilit->ApplyKeywordsList(Start, Stop, KeywordBase);
}

void TSQLHighlighter::HighlightChange(tk::TObject* Sender) {
    // While loading, calls get through only when Loaded has set fApplyHChange for its own replay.
    if (Loading() && !fApplyHChange) return;
    if (Sender == fSQLKeywords.get()) {
        // The reserved words go through a merge instead of the plain overwrite used for the
        // operators, since ModFormats lets single words have formats of their own. A false result
        // returns without DesignChanged.
        if (!keywordformats::MergeKeywordClass(Designing(), *fSQLKeywords, *fPreviousSQLKeywords, *fKeywords,
                                               kReservedCount))
            return;
    } else if (Sender == fOperators.get()) {
        // The operators take the class's style and colours; its alternate font is not applied.
        for (int32_t i = kReservedCount; i < std::min(kKeywordCount, fKeywords->Count()); ++i) {
            // The loop also stops at the list's real count, so a shortened list is not read past
            // its end.
            TKeywordInfo& b = fKeywords->KeyEntry(i)->BasicPart;
            b.Style = fOperators->Style().Bits();
            b.Backgnd = fOperators->Background();
            b.Foregnd = fOperators->Foreground();
        }
    } else if (Sender == fNumbers.get()) {
        fNumHilit->SetBackground(fNumbers->Background());
        fNumHilit->SetForeground(fNumbers->Foreground());
        fNumHilit->SetStyle(fNumbers->Style());
        fNumHilit->SetAltFont(fNumbers->AltFont());
    } else {
        const THighlightInfo* cls = Sender == fStringsHilit.get() ? fStringsHilit.get()
                                    : Sender == fComments.get()   ? fComments.get()
                                                                  : nullptr;
        if (cls) {
            // Strings cover indices 0 and 1, comments 2 to 4. The # key is restyled even while
            // switched off, so it has the right look once it is turned on.
            const int32_t from = cls == fStringsHilit.get() ? ssDoubleQuote : ssBlockComment;
            const int32_t to = cls == fStringsHilit.get() ? ssSingleQuote : ssLineComment;
            for (int32_t k = from; k <= to && k < fStartStopKeys->Count(); ++k) {
                TKeywordInfo& a = fStartStopKeys->Items(k)->Attributes;
                a.Style = cls->KeyStyle();
                a.Backgnd = cls->Background();
                a.Foregnd = cls->Foreground();
            }
        }
    }
    DesignChanged();
}

void TSQLHighlighter::Loaded() {
    // The loaded class becomes the reference for the next change; without this copy the first edit
    // would be merged against the constructor's values.
    fPreviousSQLKeywords->CopyFrom(*fSQLKeywords);
    keywordformats::ResetUncustomised(*fKeywords, kReservedCount, kReservedOptions, 1, *fSQLKeywords);
    // HighlightChange ignored these four classes while their values were read. The flag opens its
    // loading check for the replay and is lowered straight after. The reserved words are not in
    // the loop because ResetUncustomised has just dealt with them.
    fApplyHChange = true;
    for (THighlightInfo* h : {fStringsHilit.get(), fOperators.get(), fComments.get(), fNumbers.get()})
        HighlightChange(h);
    fApplyHChange = false;
    TCustomExtHighlighter::Loaded();
}

void TSQLHighlighter::DefineProperties(tk::TFiler* filer) {
    TCustomExtHighlighter::DefineProperties(filer);
    // Formats are stored by keyword index and read straight into fKeywords. Moving or inserting a
    // word in kSQLReserved would make the indices of an existing form point at other words.
    filer->DefineProperty(
        u"ModFormats", [this](tk::TReader& r) { keywordformats::ReadFormats(r, *fKeywords); },
        [this](tk::TWriter& w) { keywordformats::WriteFormats(w, *fKeywords, *fSQLKeywords); }, true);
}

const tk::TPropertyTable* TSQLHighlighter::PublishedProperties() const {
    using H = TSQLHighlighter;
    using hilitprops::Prop;
    // Built on first use and shared by the instances, so the accessors get the object as a
    // parameter and capture nothing.
    static const tk::TPropertyTable table{
        TVelaHighlighter::PublishedProperties(),
        {
            tk::PersistentProperty(u"SQLKeywords", &H::SQLKeywords),
            tk::PersistentProperty(u"Strings", &H::Strings),
            tk::PersistentProperty(u"Comments", &H::Comments),
            tk::PersistentProperty(u"Numbers", &H::Numbers),
            tk::PersistentProperty(u"Operators", &H::Operators),
            tk::PersistentProperty(u"KeywordsOvr", &H::KeywordsOvr),
            Prop<H, int32_t>(
                u"Scope", [](const H& h) { return h.Scope(); }, [](H& h, int32_t v) { h.SetScope(v); }, 0),
            tk::ComponentProperty(u"SubHighlighter", &H::SubHighlighter, &H::SetSubHighlighter),
            Prop<H, bool>(
                u"UseSharpAsComment", [](const H& h) { return h.UseSharpAsComment(); },
                [](H& h, bool v) { h.SetUseSharpAsComment(v); }, false),
        }};
    return &table;
}

} // namespace vela
