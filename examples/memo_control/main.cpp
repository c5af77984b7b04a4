// The full control in a Qt window: TVelaMemo with static styles and its own events.
#include <VelaMemo/control/VelaMemo.h>
#include <VelaMemo/library/VelaLibrary.h>
#include <VelaMemo/toolkit/qt/QtBackend.h>
#include <VelaMemo/toolkit/qt/QtWindows.h>

#include <QApplication>
#include <QVBoxLayout>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tk::UseQtBackend();              // the Qt backend: windows, fonts, clipboard, printers
    vela::RegisterVelaMemoLibrary(); // every component by class name, for component streams
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    vela::TVelaMemo memo(nullptr);
    memo.SetStaticFormat(true);
    memo.SetText(u"TVelaMemo with static styles:\r\nthis word is bold."); // a break counts two positions
    memo.SetSelStart(44);
    memo.SetSelLength(4);
    memo.SetBold();
    memo.SetSelStart(0);
    memo.OnChange = [&](tk::TObject*) {
        window.setWindowTitle(memo.Modified() ? "memo_control *" : "memo_control");
    };
    layout->addWidget(tk::qt::EmbedControl(memo, &window)); // the control's widget, sized by the layout
    window.resize(640, 400);
    window.show();
    const int rc = app.exec();
    memo.DestroyHandle(); // its window goes before the Qt widgets
    return rc;
}
