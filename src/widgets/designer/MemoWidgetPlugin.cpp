/*
 * Tells Qt Designer how to list, create and save a MemoWidget, through fixed strings and a small
 * factory method.
 */
#include "VelaMemo/widgets/designer/MemoWidgetPlugin.h"

#include "VelaMemo/widgets/MemoWidget.h"

#include <QIcon>

namespace vela::qt {

MemoWidgetPlugin::MemoWidgetPlugin(QObject* parent) : QObject(parent) {}

// The class name forms and uic write: the widget's full C++ name.
QString MemoWidgetPlugin::name() const {
    return QStringLiteral("vela::qt::MemoWidget");
}

QString MemoWidgetPlugin::group() const {
    return QStringLiteral("Input Widgets");
}

QString MemoWidgetPlugin::toolTip() const {
    return QStringLiteral("VelaMemo editor");
}

QString MemoWidgetPlugin::whatsThis() const {
    return QStringLiteral("A multi-paragraph editor for styled text and source code");
}

QString MemoWidgetPlugin::includeFile() const {
    // Ends up as the include line in the code uic generates, so it must be a path the form's
    // project can resolve.
    return QStringLiteral("VelaMemo/widgets/MemoWidget.h");
}

QIcon MemoWidgetPlugin::icon() const {
    return {};
}

bool MemoWidgetPlugin::isContainer() const {
    // False keeps Designer from accepting other widgets dropped into the editor.
    return false;
}

QWidget* MemoWidgetPlugin::createWidget(QWidget* parent) {
    // The parent Designer passes owns the new widget.
    return new MemoWidget(parent);
}

bool MemoWidgetPlugin::isInitialized() const {
    return fInitialized;
}

void MemoWidgetPlugin::initialize(QDesignerFormEditorInterface*) {
    fInitialized = true;
}

QString MemoWidgetPlugin::domXml() const {
    // The class attribute must equal name(), or Designer cannot match the XML to this plugin. The
    // 400 by 300 geometry repeats MemoWidget::sizeHint().
    return QStringLiteral(
        "<ui language=\"c++\">\n"
        " <widget class=\"vela::qt::MemoWidget\" name=\"memoWidget\">\n"
        "  <property name=\"geometry\"><rect><x>0</x><y>0</y><width>400</width><height>300</height></rect>"
        "</property>\n"
        " </widget>\n"
        "</ui>\n");
}

} // namespace vela::qt
