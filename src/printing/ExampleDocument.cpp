/*
 * Builds a two-page example document into a preview's printing control. drawExampleDocument sets
 * the page head, then writes a bold centred title, a plain patient line and a bordered table of 60
 * orders between StartDoc and EndDoc. It reaches the control through vsPrint(), so the preview's
 * own loading has run first. showExampleDocument builds a preview, draws into it and shows it.
 */
#include "printing/ExampleDocument.h"

#include "platform/PrintSurface.h"
#include "printing/FrmPrintPre.h"

void drawExampleDocument(FrmPrintPre& preview)
{
    preview.PageHead = QStringLiteral("示例医院  住院病人医嘱一览");
    PrintSurface& p = preview.vsPrint();
    p.StartDoc();
    p.setFontName(QStringLiteral("黑体"));
    p.setFontSize(16);
    p.setFontBold(true);
    p.setTextAlign(taCenterTop);
    p.Paragraph(QStringLiteral("长期医嘱单"));
    p.setFontName(QStringLiteral("宋体"));
    p.setFontSize(10);
    p.setFontBold(false);
    p.setTextAlign(taLeftTop);
    p.Paragraph(QStringLiteral("病区：内科一病区  床号：3  姓名：张三  性别：男  年龄：45岁"));
    p.Paragraph();

    // Enough rows that the table breaks onto a second page of A4.
    TableRows rows;
    const QStringList items{QStringLiteral("0.9%氯化钠注射液 250ml"), QStringLiteral("青霉素 80万U 皮试"),
                            QStringLiteral("一级护理"), QStringLiteral("普食"),
                            QStringLiteral("测血压 每日二次")};
    for (int i = 1; i <= 60; ++i) {
        // The date cycles through 28 days, zero-padded: i=1 gives "03-02", i=27 gives "03-28",
        // i=28 gives "03-01". The order text cycles every five rows, so i=6 uses items[0] again.
        rows.push_back(QStringList{QString::number(i), QStringLiteral("03-%1").arg(1 + i % 28, 2, 10, QLatin1Char('0')),
                                   items[(i - 1) % items.size()], QStringLiteral("李医生"),
                                   QStringLiteral("王护士")});
    }
    p.StartTable();
    // Five column specs with widths in inches, one for each header field and each of the five
    // cells in a row.
    p.AddTable(QStringLiteral("^0.5in|^0.8in|<3.2in|^0.9in|^0.9in"),
               QStringLiteral("序号|日期|医嘱内容|医生|护士"), rows);
    p.setTableBorder(tbAll);
    p.EndTable();
    p.EndDoc();
}

// The returned pointer owns the preview, so a caller that drops it destroys the window it has just
// shown.
std::unique_ptr<FrmPrintPre> showExampleDocument(QWidget* parent)
{
    auto preview = std::make_unique<FrmPrintPre>(parent);
    drawExampleDocument(*preview);
    preview->show();
    return preview;
}
