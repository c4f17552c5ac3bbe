// The yardstick of the start to the main menu: a plain Qt Widgets program
// that shows the same window as the main menu's at its first paint (a main
// window of the same size with the menu bar's title and its items, their
// keys marked, in the interface face and size the program sets) and
// nothing else of the program. Its
// Chinese menu title makes Qt find, open and shape a Han face, which a start
// to the menu cannot avoid; a window without text never pays for that.
// Built with the same flags as nuvarel.

#include <QAction>
#include <QApplication>
#include <QFont>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The program draws its own text in the stand-in of the Chinese
    // interface face at the platform's size.
    QFont font = QGuiApplication::font();
    font.setFamily(QStringLiteral("WenQuanYi Zen Hei"));
    QGuiApplication::setFont(font);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("bare menu"));
    window.resize(640, 400);
    QMenu* menu = window.menuBar()->addMenu(QStringLiteral("医生站查询(&D)"));
    for (const char16_t* item : {u"病人医嘱打印(&O)", u"病人费用清单打印(样式一)(&F)", u"病人明细费用查询(&Q)", u"",
                                 u"科室医生工作量统计(&W)", u"打印已发药处方(&P)", u"", u"医嘱模板(&M)",
                                 u"系统设置(&S)"}) {
        if (*item)
            menu->addAction(QString::fromUtf16(item));
        else
            menu->addSeparator();
    }
    window.show();
    return QApplication::exec();
}
