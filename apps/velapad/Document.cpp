// Reading and writing one document's file.
#include "Document.h"

#include "Highlighting.h"
#include "SafeSave.h"
#include "UndoFile.h"

#include "VelaMemo/folding_gutter/VelaGutter.h"
#include "VelaMemo/folding_gutter/vmCollapseHandler.h"
#include "VelaMemo/toolkit/qt/QtWindows.h"

#include <QFileInfo>
#include <QVBoxLayout>

#include <algorithm>

namespace velapad {

namespace {

// The window holding the gutter (left) and the control (the rest).
class TPadPanel : public tk::TCustomControl {
public:
    TPadPanel() : tk::TCustomControl(nullptr) {}
};

// Room for the folding bar's four levels of 8 pixels, and a gap before the text.
constexpr int32_t kFoldingBarMargin = 36;
// Deeper brace nesting is not offered for folding.
constexpr int kMaxFoldDepth = 16;
// Longer texts get their brace blocks only when asked for (finding them would hold up the opening).
constexpr int32_t kMaxAutoFoldScan = int32_t(1) << 20;

struct TBlock {
    int32_t Start, Stop;
};

// The brace blocks of a C-like text that span paragraphs, outer blocks before the blocks inside
// them; braces in comments, strings and character literals do not count. Of several blocks opening
// on one paragraph only the outermost is kept.
std::vector<TBlock> BraceBlocks(std::u16string_view text) {
    std::vector<TBlock> blocks;
    std::vector<int32_t> open;
    int32_t par = 0;
    enum { Code, LineComment, BlockComment, String, Char } state = Code;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        const char16_t next = i + 1 < text.size() ? text[i + 1] : u'\0';
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && next == u'\n') ++i;
            ++par;
            if (state != BlockComment) state = Code;
            continue;
        }
        switch (state) {
        case Code:
            if (c == u'/' && next == u'/') {
                state = LineComment;
                ++i;
            } else if (c == u'/' && next == u'*') {
                state = BlockComment;
                ++i;
            } else if (c == u'"') {
                state = String;
            } else if (c == u'\'') {
                state = Char;
            } else if (c == u'{') {
                open.push_back(par);
            } else if (c == u'}' && !open.empty()) {
                const int32_t start = open.back();
                open.pop_back();
                if (par > start && int(open.size()) < kMaxFoldDepth) blocks.push_back({start, par});
            }
            break;
        case LineComment:
            break;
        case BlockComment:
            if (c == u'*' && next == u'/') {
                state = Code;
                ++i;
            }
            break;
        case String:
        case Char:
            if (c == u'\\')
                ++i;
            else if ((state == String && c == u'"') || (state == Char && c == u'\''))
                state = Code;
            break;
        }
    }
    // A block closing on the paragraph where the next one opens ("} else {") ends a paragraph before
    // it, so the two lie side by side.
    std::vector<int32_t> starts;
    for (const TBlock& b : blocks) starts.push_back(b.Start);
    std::sort(starts.begin(), starts.end());
    for (TBlock& b : blocks)
        if (std::binary_search(starts.begin(), starts.end(), b.Stop)) --b.Stop;
    std::erase_if(blocks, [](const TBlock& b) { return b.Stop <= b.Start; });
    std::sort(blocks.begin(), blocks.end(), [](const TBlock& a, const TBlock& b) {
        return a.Start != b.Start ? a.Start < b.Start : a.Stop > b.Stop;
    });
    std::vector<TBlock> kept;
    for (const TBlock& b : blocks)
        if (kept.empty() || kept.back().Start != b.Start) kept.push_back(b);
    return kept;
}

} // namespace

TPadDocument::TPadDocument(int untitledNumber, QWidget* parent)
    : QWidget(parent), fPanel(std::make_unique<TPadPanel>()),
      fFoldingBar(std::make_unique<vela::TvmCollapseHandler>()), fMemo(std::make_unique<vela::TVelaMemo>()),
      fGutter(std::make_unique<vela::TVelaGutter>()), fUntitledNumber(untitledNumber),
      fFileType(FileTypes().front()) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    fMemo->SetScrollBars(tk::ssBoth);
    fMemo->SetLineBreak(vela::vbLF);
    // Large files report their load and layout often enough for a smooth progress bar.
    fMemo->SetProgressInterval(100);
    // A match found from the find bar stays visible while the bar has the focus.
    fMemo->SetHideSelection(false);
    fPlainLeftMargin = fMemo->LeftMargin();
    fMemo->SetAlign(tk::alClient);
    fMemo->SetParent(fPanel.get());
    fGutter->SetAutoWidth(true);
    fGutter->SetAlignment(vela::taRightJustify);
    fGutter->SetAlign(tk::alLeft);
    fGutter->SetParent(fPanel.get());
    fGutter->SetVelaMemo(fMemo.get());
    SetFoldingBar(true);
    fMemoWidget = tk::qt::EmbedControl(*fPanel, this);
    if (fMemoWidget) layout->addWidget(fMemoWidget);
    fMemo->OnChange = [this](tk::TObject*) { emit TextChanged(); };
    fMemo->OnSelMove = [this](tk::TObject*) { emit SelectionMoved(); };
    fMemo->OnProgress = [this](tk::TObject*) { emit Progress(); };
}

TPadDocument::~TPadDocument() {
    if (fCancelLoad) *fCancelLoad = true;
    fMemo->OnChange = nullptr;
    fMemo->OnSelMove = nullptr;
    fMemo->OnProgress = nullptr;
    fGutter->SetVelaMemo(nullptr);
    fMemo->SetCollapseHandler(nullptr);
    fMemo->Finalize();
    fPanel->DestroyHandle();
}

void TPadDocument::SetGutterNumbers(TGutterNumbers numbers) {
    fGutterNumbers = numbers;
    fGutter->SetLineNumbers(numbers == TGutterNumbers::Lines);
    fGutter->SetParagraphNumbers(numbers == TGutterNumbers::Paragraphs);
    fGutter->SetVisible(numbers != TGutterNumbers::None);
}

void TPadDocument::SetFoldingBar(bool on) {
    fFoldingBarShown = on;
    fMemo->SetCollapseHandler(on ? fFoldingBar.get() : nullptr);
    fMemo->SetLeftMargin(on ? kFoldingBarMargin : fPlainLeftMargin);
}

int TPadDocument::FindFoldBlocks(bool always) {
    vela::TVelaMemo& m = *fMemo;
    // The blocks found before go first (the text may have changed since).
    if (!fFoldStarts.empty()) {
        m.ExpandAll(true, true, false);
        for (int32_t p = 0; p < m.ParagraphCount(); ++p)
            for (size_t n = m.GetBlocksStates(p).size(); n > 0; --n) m.RemoveCollapsibleBlock(p);
        fFoldStarts.clear();
    }
    if (fFileType != QStringLiteral("C++") || (!always && m.CharCount() > kMaxAutoFoldScan)) return 0;
    const tk::UnicodeString text = m.Text();
    for (const TBlock& b : BraceBlocks({text.data(), text.size()})) {
        if (b.Stop >= m.ParagraphCount()) break;
        m.MakeCollapsibleBlock(b.Start, b.Stop);
        fFoldStarts.push_back(b.Start);
    }
    return int(fFoldStarts.size());
}

void TPadDocument::FocusMemo() {
    if (QWidget* client = tk::qt::ClientWidget(fMemo->Handle())) client->setFocus();
}

QString TPadDocument::DisplayName() const {
    if (fPath.isEmpty()) return QStringLiteral("Untitled %1").arg(fUntitledNumber);
    return QFileInfo(fPath).fileName();
}

bool TPadDocument::Modified() const {
    return fMemo->Modified();
}

void TPadDocument::SetFormat(const TFileFormat& f) {
    if (f == fFormat) return;
    fFormat = f;
    fMemo->SetLineBreak(f.LineBreak);
    fMemo->SetModified(true);
    emit TextChanged();
}

void TPadDocument::SetFileType(const QString& type) {
    fFileType = type;
    AttachFileType(*fMemo, type);
    FitStyles();
    // A text still being read gets its blocks once it is all there.
    if (!fLoading) FindFoldBlocks(false);
}

QString TPadDocument::Load(const QString& path, QString* notice) {
    if (fLoading) return QStringLiteral("“%1” is still being read.").arg(DisplayName());
    if (QFileInfo(path).size() > BackgroundLoadSize()) return StartBackgroundLoad(path);
    TDecodedFile file;
    file.Read = ReadTextFile(path);
    if (!file.Read.Error.isEmpty()) return file.Read.Error;
    file.Sniff = SniffFormat(file.Read.Bytes);
    return Apply(path, file, notice);
}

QString TPadDocument::Apply(const QString& path, const TDecodedFile& file, QString* notice, bool inBackground) {
    if (!file.Read.Error.isEmpty()) return file.Read.Error;
    const TSniffResult& sniff = file.Sniff;
    if (sniff.Binary)
        return QStringLiteral("“%1” looks like a binary file (it holds NUL bytes) and was not opened.")
            .arg(path);
    TFileFormat format = sniff.Format;
    // A file without breaks keeps the style of the text it replaces; one with mixed breaks is saved
    // with the style of its first break throughout.
    if (!sniff.HasBreaks) format.LineBreak = fOnDisk ? fFormat.LineBreak : vela::vbLF;
    try {
        if (inBackground)
            LoadIntoMemoInBackground(*fMemo, file, format);
        else
            LoadIntoMemo(*fMemo, file, format);
    } catch (const std::exception& e) {
        return QStringLiteral("Cannot read “%1”: %2").arg(path, QString::fromUtf8(e.what()));
    }
    fMemo->SetLineBreak(format.LineBreak);
    fFormat = format;
    fPath = QFileInfo(path).absoluteFilePath();
    // Saved undo records stand for the whole text.
    if (fKeepUndo) fMemo->FinishLoading();
    const QString undoNote = fKeepUndo ? LoadUndoBeside(*fMemo, fPath, file.Read.Bytes) : QString();
    if (notice) {
        QStringList notes;
        if (!undoNote.isEmpty()) notes << undoNote;
        if (sniff.InvalidUtf8) notes << QStringLiteral("it is not valid UTF-8 and was read as Windows-1252");
        if (sniff.MixedBreaks)
            notes << QStringLiteral("its line breaks are mixed; saving writes %1 throughout")
                         .arg(LineBreakName(format.LineBreak));
        if (!notes.isEmpty())
            *notice = QStringLiteral("“%1”: %2.").arg(DisplayName(), notes.join(QStringLiteral("; ")));
    }
    AcceptDiskState();
    fMemo->SetSelStart(0);
    SetFileType(FileTypeOf(fPath));
    emit TextChanged();
    emit SelectionMoved();
    return {};
}

QString TPadDocument::Reload() {
    const int32_t caret = fMemo->SelStart();
    const int32_t top = fMemo->TopOrigin(), left = fMemo->LeftOrigin();
    const QString error = Load(fPath);
    if (!error.isEmpty()) return error;
    // A file read in the background keeps the view of the text it replaces when it comes.
    if (fLoading) return {};
    fMemo->SetSelStart(std::min(caret, fMemo->CharCount()));
    fMemo->SetTopLeft(top, left, 0);
    emit SelectionMoved();
    return {};
}

void TPadDocument::BindToNewFile(const QString& path) {
    fPath = QFileInfo(path).absoluteFilePath();
    fOnDisk = false;
    SetFileType(FileTypeOf(fPath));
    emit TextChanged();
}

QString TPadDocument::SaveTo(const QString& path) {
    // Only part of the file is in the control yet: saving it would cut the file short.
    if (fLoading) return QStringLiteral("Cannot save “%1” while it is still being read.").arg(DisplayName());
    // The text the control still appends is read first: the file gets all of it.
    fMemo->FinishLoading();
    QByteArray bytes;
    try {
        bytes = SaveFromMemo(*fMemo, fFormat);
        if (const int line = FirstLostLine(*fMemo, fFormat, bytes); line > 0)
            return QStringLiteral(
                       "Cannot save “%1” in %2: line %3 holds characters that encoding cannot store; "
                       "choose another encoding in the status bar.")
                .arg(path, EncodingName(fFormat))
                .arg(line);
    } catch (const std::exception& e) {
        return QStringLiteral("Cannot save “%1”: %2").arg(path, QString::fromUtf8(e.what()));
    }
    const QString error = WriteFileSafely(path, bytes);
    if (!error.isEmpty()) return error;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    if (absolute != fPath) {
        fPath = absolute;
        SetFileType(FileTypeOf(fPath));
    }
    // The file is saved; a history that cannot be written beside it is only lost.
    if (fKeepUndo) SaveUndoBeside(*fMemo, fPath, bytes);
    fMemo->SetModified(false);
    AcceptDiskState();
    emit TextChanged();
    return {};
}

bool TPadDocument::ChangedOnDisk() const {
    if (!fOnDisk) return false;
    const QFileInfo info(fPath);
    if (!info.exists()) return true;
    return info.lastModified() != fDiskTime || info.size() != fDiskSize;
}

void TPadDocument::AcceptDiskState() {
    const QFileInfo info(fPath);
    fOnDisk = info.exists();
    fDiskTime = info.lastModified();
    fDiskSize = info.size();
}

} // namespace velapad
