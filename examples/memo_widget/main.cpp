// The editor as a Qt widget: MemoWidget used like QPlainTextEdit, with C++ highlighting.
#include <VelaMemo/highlighters/CPPHilit.h>
#include <VelaMemo/widgets/MemoWidget.h>

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    vela::TCPPHighlighter cpp(nullptr);
    vela::qt::MemoWidget editor;
    editor.setHighlighter(&cpp);
    editor.setPlainText("int main() {\n    return 0; // highlighted as C++\n}\n");
    QObject::connect(&editor, &vela::qt::MemoWidget::modificationChanged,
                     [&](bool changed) { editor.setWindowTitle(changed ? "memo_widget *" : "memo_widget"); });
    editor.resize(640, 400);
    editor.show();
    return app.exec();
}
