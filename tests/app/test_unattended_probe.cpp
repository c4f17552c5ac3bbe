/*
 * Checks that shownWindowLines writes a window's controls out as text lines, as the expected lists
 * show. The first test builds combo boxes, a tree and a ReportList in one window, then compares
 * every line in order. It expects a title line, then each named combo's current text and its
 * items, the tree's rows indented by depth, and the list's header and rows. The second test draws
 * a two-page document in a print preview and expects one line per page.
 */
#include "app/UnattendedProbe.h"

#include "platform/PrintSurface.h"
#include "platform/ReportList.h"
#include "printing/FrmPrintPre.h"

#include <QComboBox>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

// Failure messages show the texts themselves.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace {

// The item is attached only when a parent is given; top-level items are left for the caller to add
// to the tree.
QTreeWidgetItem* treeItem(const QStringList& texts, QTreeWidgetItem* parent = nullptr)
{
    auto* item = new QTreeWidgetItem(texts);
    if (parent)
        parent->addChild(item);
    return item;
}

// A window with one control of each kind the probe lists beyond boxes and
// grids; each kind is listed after the earlier kinds, in the controls' order.
TEST(UnattendedProbe, ListsCombosTreesReportListsAndTheirOrder)
{
    QWidget window;
    window.setWindowTitle(QStringLiteral("计价单"));
    auto* layout = new QVBoxLayout(&window);

    auto* dept = new QComboBox;
    dept->setObjectName(QStringLiteral("cmbDept"));
    dept->addItems({QStringLiteral("0301|内科"), QStringLiteral("0302|外科")});
    // Index 1 makes the expected current text "0302|外科", not the first item.
    dept->setCurrentIndex(1);
    auto* empty = new QComboBox;
    empty->setObjectName(QStringLiteral("cmbEmpty"));
    auto* typed = new QComboBox;
    typed->setObjectName(QStringLiteral("cmbTyped"));
    typed->setEditable(true);
    typed->addItem(QStringLiteral("每日一次"));
    // The typed text is not one of the items, so the expected current value differs from the items
    // line.
    typed->setEditText(QStringLiteral("每日两次"));
    // This combo has no object name, and the expected lines hold nothing for it.
    auto* unnamed = new QComboBox;
    unnamed->addItem(QStringLiteral("不列出"));

    auto* tree = new QTreeWidget;
    tree->setObjectName(QStringLiteral("tvClass"));
    tree->setColumnCount(2);
    QTreeWidgetItem* west = treeItem({QStringLiteral("西药"), QStringLiteral("A")});
    // Nested two levels below "西药", so its expected line carries four spaces of indent and an
    // empty second column.
    treeItem({QStringLiteral("青霉素类"), QString()}, treeItem({QStringLiteral("抗生素"), QStringLiteral("A1")}, west));
    tree->addTopLevelItem(west);
    tree->addTopLevelItem(treeItem({QStringLiteral("中药"), QStringLiteral("B")}));

    auto* list = new ReportList;
    list->setObjectName(QStringLiteral("lvItems"));
    list->addColumnHeader(QStringLiteral("编码"));
    list->addColumnHeader(QStringLiteral("名称"));
    list->addColumnHeader(QStringLiteral("规格"), 0);   // a hidden column is listed too
    ReportListItem* first = list->addItem(QStringLiteral("Y0001"));
    first->setSubItems(1, QStringLiteral("阿莫西林胶囊"));
    first->setSubItems(2, QStringLiteral("0.25g*24粒"));
    // A row with no sub-items is expected as "Y0002||": one empty field per missing column.
    list->addItem(QStringLiteral("Y0002"));

    for (QWidget* w : std::initializer_list<QWidget*>{dept, empty, typed, unnamed, tree, list})
        layout->addWidget(w);

    EXPECT_EQ(shownWindowLines(&window), (QStringList{
        QStringLiteral("window: 计价单"),
        QStringLiteral("cmbDept=0302|外科"),
        QStringLiteral("cmbDept items: 0301|内科|0302|外科"),
        QStringLiteral("cmbEmpty="),
        QStringLiteral("cmbEmpty items: "),
        QStringLiteral("cmbTyped=每日两次"),
        QStringLiteral("cmbTyped items: 每日一次"),
        QStringLiteral("tvClass item: 西药|A"),
        QStringLiteral("tvClass item:   抗生素|A1"),
        QStringLiteral("tvClass item:     青霉素类|"),
        QStringLiteral("tvClass item: 中药|B"),
        QStringLiteral("lvItems head: 编码|名称|规格"),
        QStringLiteral("lvItems row 1: Y0001|阿莫西林胶囊|0.25g*24粒"),
        QStringLiteral("lvItems row 2: Y0002||"),
    }));
}

TEST(UnattendedProbe, ListsEachPreviewPagesTexts)
{
    FrmPrintPre preview;
    PrintSurface& p = preview.vsPrint();
    p.StartDoc();
    p.Paragraph(QStringLiteral("长期医嘱单"));
    p.Paragraph(QStringLiteral("姓名：王建华"));
    // Moving the current Y to the page height sends the next paragraph onto page 2.
    p.setCurrentY(p.PageHeight());
    p.Paragraph(QStringLiteral("第2页"));
    p.EndDoc();
    const QStringList lines = shownWindowLines(&preview);
    const QStringList pages = lines.filter(QStringLiteral("vsPrint page "));
    // The preview's own overlay (page numbers, print date) follows the document's texts.
    ASSERT_EQ(pages.size(), 2) << lines.join(u'\n').toStdString();
    // Page 1 ends with the overlay "第1页 (共2页)" after the document's own paragraphs.
    EXPECT_TRUE(pages[0].startsWith(QStringLiteral("vsPrint page 1: 长期医嘱单|姓名：王建华|第1页 (共2页)|")))
        << pages[0].toStdString();
    EXPECT_TRUE(pages[1].startsWith(QStringLiteral("vsPrint page 2: 第2页|第2页 (共2页)|"))) << pages[1].toStdString();

    // Before a document is drawn there is no page to list.
    FrmPrintPre blank;
    // Any line containing " page " counts, so no page line of any kind may appear for an undrawn
    // preview.
    EXPECT_TRUE(shownWindowLines(&blank).filter(QStringLiteral(" page ")).isEmpty());
}

}  // namespace
