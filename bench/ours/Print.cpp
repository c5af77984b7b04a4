#include "Ours.h"
#include "OursStore.h"

#include "VelaMemo/printing/vmprint.h"
#include "VelaMemo/toolkit/controls/Printers.h"
#include "VelaMemo/toolkit/rtl/SysUtils.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>

namespace bench::ours {

namespace {

// The printer settings every print row shares: plain text (the peer's document has no highlighting),
// word wrap, single line spacing, 2 cm margins, the control's font (the peers' one).
void SetUp(vela::TVelaMemoPrinter& vmp, vela::TVelaMemo& memo) {
    vmp.SetMemoToPrint(&memo);
    vmp.SetPlainText(true);
    vmp.SetWordWrap(true);
    vmp.SetLineSpacing(-1);
    const float margin = 2 / 2.54f; // 2 cm on every side, as QTextDocument::print has them
    vmp.SetMarginLeft(margin);
    vmp.SetMarginRight(margin);
    vmp.SetMarginTop(margin);
    vmp.SetMarginBottom(margin);
}

void UsePdf(const std::string& file) {
    tk::TPrinter& printer = tk::Printer();
    const auto& names = printer.Printers();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == u"PDF") printer.SetPrinterIndex(static_cast<int>(i));
    printer.SetFileName(tk::U(file));
}

// The source printed to a PDF file: pagination and every page drawn and written.
Result PrintPdf(const Context& ctx, vela::TVelaMemo& memo) {
    const std::string out = ctx.scratchDir + "/ours.pdf";
    std::unique_ptr<vela::TVelaMemoPrinter> vmp;
    int32_t pages = 0;
    int64_t written = 0;
    Result r = Measure(
        ctx.policy, static_cast<double>(ctx.inputs.source.size()),
        [&] {
            UsePdf(out);
            vmp = std::make_unique<vela::TVelaMemoPrinter>(nullptr);
            SetUp(*vmp, memo);
        },
        [&] { vmp->Print(); },
        [&] {
            if (vmp) pages = vmp->PageCount();
            vmp.reset();
            std::error_code ec;
            written = static_cast<int64_t>(std::filesystem::file_size(out, ec));
            std::filesystem::remove(out, ec);
        });
    if (r.status != Status::Ok) return r;
    if (pages < 1 || written <= 0) return Failed("failed: no pages written");
    for (double s : r.runs) r.perOp.push_back(s / pages);
    r.note = "TVelaMemoPrinter Print to the PDF printer, plain text, word wrap; " + std::to_string(pages) +
             " pages, " + FormatFixed(pages / Median(r.runs), 0) + " pages/s, " +
             FormatBytes(static_cast<double>(written)) + "; median is per page";
    return r;
}

// A fresh printer component on the control, the layout and pagination the preview window waits for
// (as far as page 1 needs; the window paginates the rest while it is open), and page 1 drawn as the
// preview draws it (on a bitmap, at the size of 100% on a 96-dpi screen).
Result FirstPreviewPage(const Context& ctx, vela::TVelaMemo& memo, double bytes) {
    std::unique_ptr<vela::TVelaMemoPrinter> vmp;
    int32_t pages = 0;
    Result r = Measure(
        ctx.policy, bytes,
        [&] {
            UsePdf(ctx.scratchDir + "/unused.pdf");
            vmp = std::make_unique<vela::TVelaMemoPrinter>(nullptr);
            SetUp(*vmp, memo);
        },
        [&] {
            vmp->FormatPrintPages(0);
            // the page as large as on a 96-dpi screen at 100%
            const float zoom = 96.0f / static_cast<float>(std::max(vmp->XPPI(), 1));
            tk::TBitmap bmp(static_cast<int32_t>(vmp->PageWidth() * zoom) + 1,
                            static_cast<int32_t>(vmp->PageHeight() * zoom) + 1);
            tk::TCanvas measure;
            measure.SetHandle(tk::Printer().Handle());
            vmp->DrawPage(&bmp.Canvas(), &measure, 0, zoom);
            measure.SetHandle(nullptr);
        },
        [&] {
            if (vmp) pages = vmp->PageCount();
            vmp.reset();
        });
    if (r.status == Status::Ok)
        r.note = "FormatPrintPages(0) as the preview window does, then page 1 drawn at 96 dpi; " +
                 std::to_string(pages) + " pages laid out before the first one shows";
    return r;
}

} // namespace

Rows PrintSource(const Context& ctx) {
    Rows rows;
    if (!HaveQtBackend()) return {{"ours", NotAvailable("built without the Qt backend"), "PDF"}};
    try {
        for (bool whole : {true, false}) {
            const std::string text =
                whole ? ctx.inputs.source : Prefix(ctx.inputs.source, ctx.inputs.source.size() / 10);
            MemoWindow window(Backend::Qt, vela::umOnNeed, false);
            vela::TVelaMemo& memo = window.Memo();
            memo.LoadFromStream(*StreamOf(text), true);
            if (whole) rows.push_back({"ours", PrintPdf(ctx, memo), "PDF"});
            rows.push_back({"ours: first preview page, " + FormatBytes(static_cast<double>(text.size())),
                            FirstPreviewPage(ctx, memo, static_cast<double>(text.size())), "preview"});
        }
    } catch (const std::exception& e) {
        rows.push_back({"ours", Failed(e.what()), "PDF"});
    }
    return rows;
}

} // namespace bench::ours
