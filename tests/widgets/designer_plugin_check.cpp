// Loads the Qt Designer plugin as Designer does (QPluginLoader, no link to the library), makes the
// widget through it and checks what Designer shows: the class, its header and its properties.
// Prints "designer plugin ok" and exits 0, or names the first failure and exits 1.
#include <QApplication>
#include <QMetaProperty>
#include <QPluginLoader>
#include <QWidget>
#include <QtUiPlugin/QDesignerCustomWidgetInterface>

#include <cstdio>
#include <memory>

static int Fail(const char* what) {
    std::fprintf(stderr, "designer plugin: %s\n", what);
    return 1;
}

int main(int argc, char** argv) {
    if (argc != 2) return Fail("usage: designer_plugin_check PLUGIN");
    QApplication app(argc, argv);
    QPluginLoader loader(QString::fromLocal8Bit(argv[1]));
    QObject* instance = loader.instance();
    if (!instance) return Fail(qPrintable(loader.errorString()));
    auto* plugin = qobject_cast<QDesignerCustomWidgetInterface*>(instance);
    if (!plugin) return Fail("the plugin is no custom widget interface");
    if (plugin->name() != QLatin1String("vela::qt::MemoWidget")) return Fail("wrong class name");
    if (plugin->includeFile() != QLatin1String("VelaMemo/widgets/MemoWidget.h")) return Fail("wrong header");
    if (!plugin->domXml().contains(plugin->name())) return Fail("the form snippet names another class");

    std::unique_ptr<QWidget> w(plugin->createWidget(nullptr));
    if (!w) return Fail("no widget made");
    if (QByteArray(w->metaObject()->className()) != "vela::qt::MemoWidget")
        return Fail("a widget of another class");
    for (const char* name : {"plainText", "readOnly", "wordWrap"}) {
        const int i = w->metaObject()->indexOfProperty(name);
        if (i < 0 || !w->metaObject()->property(i).isDesignable()) return Fail("a property is missing");
    }
    if (!w->setProperty("plainText", QStringLiteral("one\ntwo")) ||
        w->property("plainText").toString() != QLatin1String("one\ntwo"))
        return Fail("the text does not read back");
    if (!w->setProperty("readOnly", true) || !w->property("readOnly").toBool()) return Fail("readOnly");
    w.reset();
    std::puts("designer plugin ok");
    return 0;
}
