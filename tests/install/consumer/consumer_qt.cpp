// The Qt side of the installed library: the facade widget off screen.
#include <VelaMemo/control/VelaMemo.h>
#include <VelaMemo/widgets/MemoWidget.h>

#include <QApplication>

#include <cstdio>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    vela::qt::MemoWidget w;
    w.setPlainText("one\ntwo");
    w.show();
    if (w.toPlainText() != QLatin1String("one\ntwo") || w.memo().ParagraphCount() != 2) return 1;
    std::puts("consumer qt ok");
    return 0;
}
