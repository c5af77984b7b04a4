// The preview window off screen: paging, zoom and margins dragged with the mouse.
#include "PrinterFixture.h"

#include "VelaMemo/printing/vmpprevForm.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QScreen>
#include <QScrollArea>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <QToolButton>
#include <cstdlib>

namespace vela::test {
namespace {

// Links the control, the printer component and the window by raw pointers. The fixture owns all
// three, so TearDown has to undo the links in reverse order.
class PreviewTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto& names = tk::Printer().Printers();
        // Looks the printer up by name, since its index depends on the installed printers. Without
        // a match the current selection stays.
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == u"PDF") tk::Printer().SetPrinterIndex(int(i));
        memo = std::make_unique<TVelaMemo>(nullptr);
        memo->SetUpdateMode(umImmediate);
        printer = std::make_unique<TVelaMemoPrinter>(nullptr);
        printer->SetMemoToPrint(memo.get());
    }
    // Fills the control, links form and printer in both directions and shows the window. With wait
    // false it returns straight after show(), before the test runs the event loop to wait for
    // exposure.
    void Open(int lines, bool wait = true) {
        std::u16string text;
        // The separator goes before each paragraph but the first, so 3 lines give exactly three
        // paragraphs and no empty one at the end.
        for (int i = 0; i < lines; ++i) text += (i ? u"\r\nline" : u"line");
        memo->SetTextBuf(text.c_str());
        form = std::make_unique<TFrmVMPrintPreview>();
        form->VMPrinter = printer.get();
        printer->SetPreviewForm(form.get());
        form->resize(700, 600);
        form->show();
        if (wait) ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    void TearDown() override {
        // Detached first, so that the printer holds no pointer to the form destroyed on the next
        // line. The form in turn goes before the printer it points to.
        printer->SetPreviewForm(nullptr);
        form.reset();
        printer.reset();
        memo.reset();
    }
    std::unique_ptr<TVelaMemo> memo;
    std::unique_ptr<TVelaMemoPrinter> printer;
    std::unique_ptr<TFrmVMPrintPreview> form;
};

TEST_F(PreviewTest, PagingAndZoom) {
    Open(200);
    const int pages = printer->PageCount();
    ASSERT_GT(pages, 2);
    EXPECT_EQ(form->LblPage->text(), QStringLiteral("Page 1/%1").arg(pages));
    EXPECT_FALSE(form->btnPrevious->isEnabled());
    EXPECT_TRUE(form->btnNextPage->isEnabled());
    // Page indexes start at 0 while the label starts at 1: with 5 pages this asks for index 10 and
    // lands on 4.
    form->setCurrentPage(pages + 5); // clamped to the last page
    EXPECT_EQ(form->CurrentPage(), pages - 1);
    EXPECT_FALSE(form->btnNextPage->isEnabled());
    EXPECT_TRUE(form->btnPrevious->isEnabled());
    // "Page width": the page fills the scroll area less 10 pixels on each side.
    const int cw = form->sbPreview->viewport()->width();
    // ZoomFact is preview pixels per printer pixel: a viewport 680 wide and a page of 5100 pixels
    // give 660 / 5100, about 0.129.
    EXPECT_FLOAT_EQ(form->ZoomFact, float(double(cw - 20) / printer->PageWidth()));
    EXPECT_EQ(form->PBPreview->width(), vmRound(printer->PageWidth() * double(form->ZoomFact)));
    form->cbZoom->setCurrentText(QStringLiteral("50%"));
    // 50% is half the paper's real size on the screen: at 96 screen dots and 600 printer pixels
    // per inch the factor is 96 / 600 * 0.5 = 0.08.
    EXPECT_FLOAT_EQ(form->ZoomFact, float(form->screen()->logicalDotsPerInchY() / printer->YPPI() * 0.5));
    form->udColumns->setValue(2);
    EXPECT_EQ(printer->Columns(), 2);
}

// A long text shows its first page at once; the window paginates the rest while it is open, with an
// ellipsis after the page count until the count is final.
TEST_F(PreviewTest, LongTextShowsTheFirstPageWhileTheRestIsPaginated) {
    // Waiting for the window would run the event loop and could finish the pagination before the
    // incomplete state is checked.
    Open(20000, false);
    EXPECT_FALSE(printer->FormatComplete());
    EXPECT_TRUE(form->LblPage->text().endsWith(QChar(0x2026))) << form->LblPage->text().toStdString();
    EXPECT_TRUE(form->btnNextPage->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(printer->FormatComplete(), 20000);
    // The wait above can end as soon as the format is complete. Another turn of the event loop
    // lets the label catch up.
    QTest::qWait(1);
    const int pages = printer->PageCount();
    // Integer division plus one: at 38 lines a page, 20000 / 38 + 1 = 527. An exact division also
    // gets the extra page.
    EXPECT_EQ(pages, 20000 / printer->LinesPerPage() + 1);
    EXPECT_EQ(form->LblPage->text(), QStringLiteral("Page 1/%1").arg(pages));
}

TEST_F(PreviewTest, SinglePageDisablesBothPageButtons) {
    Open(3);
    EXPECT_EQ(printer->PageCount(), 1);
    EXPECT_FALSE(form->btnPrevious->isEnabled());
    EXPECT_FALSE(form->btnNextPage->isEnabled());
}

TEST_F(PreviewTest, DraggedMarginsChangeThePrinter) {
    Open(10);
    form->btnMargins->click();
    // Preview pixels per inch: a zoom of 0.1 at 600 pixels per inch gives 60, so a drag of 30
    // pixels adds half an inch.
    const double z = form->ZoomFact * printer->XPPI();
    // The left margin moves 30 preview pixels to the right.
    const int left = form->MarginPos(vmsLeft);
    QTest::mousePress(form->PBPreview, Qt::LeftButton, {}, QPoint(left, 100));
    QTest::mouseMove(form->PBPreview, QPoint(left + 30, 100));
    QTest::mouseRelease(form->PBPreview, Qt::LeftButton, {}, QPoint(left + 30, 100));
    EXPECT_NEAR(printer->MarginLeft(), (left + 30) / z, 1e-4);
    // The top margin dragged past the bottom one stops 10 pixels before it.
    const int top = form->MarginPos(vmsTop), bottom = form->MarginPos(vmsBottom);
    QTest::mousePress(form->PBPreview, Qt::LeftButton, {}, QPoint(200, top));
    QTest::mouseMove(form->PBPreview, QPoint(200, bottom + 50));
    QTest::mouseRelease(form->PBPreview, Qt::LeftButton, {}, QPoint(200, bottom + 50));
    EXPECT_NEAR(printer->MarginTop(), (bottom - 10) / (form->ZoomFact * printer->YPPI()), 1e-4);
    // The right margin measured from the paper's right edge.
    const int right = form->MarginPos(vmsRight);
    const int pw = form->PBPreview->width();
    QTest::mousePress(form->PBPreview, Qt::LeftButton, {}, QPoint(right, 300));
    // No move comes between press and release, so the release position alone has to set the
    // margin. With a page 510 wide and the release at 460, 50 pixels count as the margin.
    QTest::mouseRelease(form->PBPreview, Qt::LeftButton, {}, QPoint(right - 20, 300));
    EXPECT_NEAR(printer->MarginRight(), (pw - (right - 20)) / (form->ZoomFact * printer->XPPI()), 1e-4);
    // Without the margins shown nothing is dragged.
    form->btnMargins->click();
    const float before = printer->MarginLeft();
    const int l2 = form->MarginPos(vmsLeft);
    QTest::mousePress(form->PBPreview, Qt::LeftButton, {}, QPoint(l2, 100));
    QTest::mouseRelease(form->PBPreview, Qt::LeftButton, {}, QPoint(l2 + 40, 100));
    EXPECT_EQ(printer->MarginLeft(), before);
}

TEST_F(PreviewTest, PageShowsTheText) {
    Open(5);
    printer->SetHeader(u"Header");
    const QImage shot = form->PBPreview->grab().toImage();
    int dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x) dark += qGray(shot.pixel(x, y)) < 128;
    // The threshold only shows that something dark was drawn. It does not tell the header from the
    // text.
    EXPECT_GT(dark, 20);
    if (const char* keep = std::getenv("VELA_KEEP_PREVIEW")) form->grab().save(QString::fromLocal8Bit(keep));
}

} // namespace
} // namespace vela::test

namespace vela::test {
namespace {

TEST_F(PreviewTest, PreviewShowsTheWindowModallyAndForgetsIt) {
    InstallPrintPreview();
    memo->SetTextBuf(u"text");
    printer->SetPreviewTitle(u"My preview");
    QString caption;
    bool sawForm = false;
    // The sender is the preview form, not the printer, and PreviewForm() already returns it while
    // the handler runs.
    printer->OnPreview = [&](tk::TObject* sender) {
        sawForm = sender && printer->PreviewForm() == sender && dynamic_cast<TFrmVMPrintPreview*>(sender);
        // Preview() blocks until the window closes, so the closing is queued here and runs inside
        // the modal event loop. The locals captured by reference outlive that loop.
        QTimer::singleShot(0, [&] {
            if (QWidget* w = QApplication::activeModalWidget()) {
                caption = w->windowTitle();
                w->close();
            }
        });
    };
    printer->Preview();
    EXPECT_TRUE(sawForm);
    EXPECT_EQ(caption, QStringLiteral("My preview"));
    EXPECT_EQ(printer->PreviewForm(), nullptr);
    // The runner is global, so it is removed before other tests run.
    SetPrintPreviewRunner(nullptr);
}

} // namespace
} // namespace vela::test
