/*
 * Records print jobs in memory and answers page measurements. StartDoc adds a document and returns
 * a job; its StartPage has NewPage append a page and returns a context drawing on that page's
 * surface, and EndDoc or Abort marks how the document ended. Info contexts and printed pages both
 * take their size from Caps, so a layout measured beforehand fits the page. A job refers back to
 * the printer, which must outlive it.
 */
#include "VelaMemo/toolkit/headless/HeadlessServices.h"

namespace tk {

namespace {

// A page-sized device context without a page behind it: it measures and answers the page caps.
class TPrinterInfoDC : public THeadlessDC {
public:
    // The 1 x 1 surface spares a page's worth of pixels, so the printable size is passed in
    // separately.
    TPrinterInfoDC(const THeadlessDeviceCaps& caps, int printableWidth, int printableHeight)
        : THeadlessDC(std::make_shared<THeadlessSurface>(1, 1), caps), fWidth(printableWidth),
          fHeight(printableHeight) {}
    int32_t DeviceCaps(int32_t index) const override {
        if (index == HORZRES) return fWidth;
        if (index == VERTRES) return fHeight;
        return THeadlessDC::DeviceCaps(index);
    }

private:
    int fWidth, fHeight;
};

} // namespace

class THeadlessPrintJob : public IPrintJob {
public:
    // Holds the document by index, since a pointer into fDocuments could dangle once another
    // StartDoc grows the vector.
    THeadlessPrintJob(THeadlessPrinter& printer, size_t document, int index, TPrintSettings settings)
        : fPrinter(printer), fDocument(document), fIndex(index), fSettings(std::move(settings)) {}
    HDC StartPage() override {
        THeadlessPage& page = fPrinter.NewPage(fDocument, fIndex, fSettings);
        fDC = std::make_unique<THeadlessDC>(page.Surface, fPrinter.Caps(fIndex, fSettings));
        return fDC.get();
    }
    void EndPage() override { fDC.reset(); }
    void EndDoc() override {
        fDC.reset();
        fPrinter.fDocuments[fDocument].Ended = true;
    }
    void Abort() override {
        fDC.reset();
        fPrinter.fDocuments[fDocument].Aborted = true;
    }

private:
    THeadlessPrinter& fPrinter;
    size_t fDocument;
    int fIndex;
    TPrintSettings fSettings;
    std::unique_ptr<THeadlessDC> fDC;
};

THeadlessPrinter::THeadlessPrinter()
    : fPapers{{u"Headless Letter", 5100, 6600}, {u"Headless A4", 4961, 7016}} {}

std::vector<UnicodeString> THeadlessPrinter::Printers() {
    std::vector<UnicodeString> names;
    for (auto& p : fPapers) names.push_back(p.Name);
    return names;
}

// A negative index means the first paper; one past the end throws std::out_of_range. A4 in
// landscape gives 7016 x 4961, with the same offsets as in portrait.
THeadlessDeviceCaps THeadlessPrinter::Caps(int printer, const TPrintSettings& settings) const {
    const THeadlessPaper& paper = fPapers.at(static_cast<size_t>(printer < 0 ? 0 : printer));
    bool landscape = settings.Orientation == poLandscape;
    THeadlessDeviceCaps caps;
    caps.LogPixelsX = caps.LogPixelsY = kDpi;
    caps.PhysicalWidth = landscape ? paper.Height : paper.Width;
    caps.PhysicalHeight = landscape ? paper.Width : paper.Height;
    caps.PhysicalOffsetX = caps.PhysicalOffsetY = kOffset;
    return caps;
}

std::unique_ptr<TDeviceContext> THeadlessPrinter::CreateInfoDC(int printer, const TPrintSettings& settings) {
    THeadlessDeviceCaps caps = Caps(printer, settings);
    return std::make_unique<TPrinterInfoDC>(caps, caps.PhysicalWidth - 2 * kOffset,
                                            caps.PhysicalHeight - 2 * kOffset);
}

std::unique_ptr<IPrintJob> THeadlessPrinter::StartDoc(int printer, const TPrintSettings& settings,
                                                      const UnicodeString& title) {
    int index = printer < 0 ? 0 : printer;
    THeadlessDocument doc;
    doc.Title = title;
    // An index past the end throws here, before any document is recorded.
    doc.Printer = fPapers.at(static_cast<size_t>(index)).Name;
    doc.Settings = settings;
    fDocuments.push_back(std::move(doc));
    return std::make_unique<THeadlessPrintJob>(*this, fDocuments.size() - 1, index, settings);
}

THeadlessPage& THeadlessPrinter::NewPage(size_t document, int printer, const TPrintSettings& settings) {
    // Only the latest pages keep their pixels.
    int kept = 1;
    // The count starts at 1 for the page about to be added and runs from the newest page back.
    // With a limit of 4, the three newest pages that still have pixels keep them and older ones
    // lose theirs, before the new surface is allocated.
    for (auto d = fDocuments.rbegin(); d != fDocuments.rend(); ++d)
        for (auto p = d->Pages.rbegin(); p != d->Pages.rend(); ++p)
            if (!p->Surface->Pixels.Empty() && ++kept > fPagesWithPixels) p->Surface->Pixels = TImageData();
    THeadlessDeviceCaps caps = Caps(printer, settings);
    THeadlessPage page;
    page.Surface = std::make_shared<THeadlessSurface>(caps.PhysicalWidth - 2 * kOffset,
                                                      caps.PhysicalHeight - 2 * kOffset);
    fDocuments.at(document).Pages.push_back(std::move(page));
    return fDocuments[document].Pages.back();
}

} // namespace tk
