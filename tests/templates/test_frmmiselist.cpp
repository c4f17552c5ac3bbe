#include "TemplatesSupport.h"

#include "servers/OrdersRule.h"
#include "support/KeyPresses.h"
#include "support/MouseClicks.h"
#include "support/MessageBoxes.h"
#include "support/ShownModally.h"
#include "support/Utf8.h"
#include "order_rules/windows/TemplateOrderGrid.h"
#include "platform/AppError.h"
#include "platform/ListedRows.h"
#include "templates/windows/frmMiseAdd.h"

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringDecoder>
#include <QStyle>
#include <QStyleOptionGroupBox>

#include <QTest>
#include <gtest/gtest.h>

namespace {

using Templates = TemplateListTest;

TEST_F(Templates, OpensWithTheWardsTemplatesAndNoneChosen)
{
    EXPECT_EQ(masterRows(), QStringList({u8("1|肺炎常规|FYCG"), u8("2|糖尿病常规|TNBCG"), u8("12|术后常规|SHCG")}));
    EXPECT_EQ(list->txtDept->text(), gSysParam.Ward_Name);
    EXPECT_EQ(list->CmbClass->itemText(0), u8("全部"));
    EXPECT_EQ(list->CmbClass->itemText(1), u8("药品"));
    EXPECT_EQ(list->grdOrderList->Rows(), 1);
    for (QWidget* w : std::initializer_list<QWidget*>{list->CmdAdd, list->CmdUpdate, list->cmdDelete, list->Frame2,
                                                      list->CmbClass})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_TRUE(list->cmdMAdd->isEnabled());
    EXPECT_FALSE(list->cmdMSave->isEnabled());
    EXPECT_TRUE(ui.shown.empty());
}

// Where a frame's caption is drawn: a group box's own title, or the label
// in the frame that reads it.
QRect captionRect(QGroupBox& frame, const QString& caption)
{
    if (!frame.title().isEmpty()) {
        QStyleOptionGroupBox option;
        option.initFrom(&frame);
        option.text = frame.title();
        option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        return frame.style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, &frame);
    }
    for (QLabel* label : frame.findChildren<QLabel*>())
        if (label->text() == caption)
            return QRect(label->mapTo(&frame, QPoint(0, 0)), label->size());
    return {};
}

// The frame's top line as drawn: the first row of its picture in which
// nearly every pixel differs from the background; -1 without one.
int drawnTopLine(QWidget& frame)
{
    const QImage picture = frame.grab().toImage();
    const QColor background = frame.palette().color(frame.backgroundRole());
    for (int y = 0; y < picture.height(); ++y) {
        int drawn = 0;
        for (int x = 0; x < picture.width(); ++x)
            drawn += picture.pixelColor(x, y) != background;
        if (drawn * 10 >= picture.width() * 9)
            return y;
    }
    return -1;
}

// The type options' caption is drawn inside their frame, below its top
// line, at the window's own size, as soon as a template is chosen.
TEST_F(Templates, TypeOptionsCaptionStandsInsideItsFrame)
{
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list.get()));
    choose(1);
    QGroupBox& frame = *list->Frame2;
    const QRect caption = captionRect(frame, u8("长期/临时"));
    ASSERT_FALSE(caption.isEmpty());
    EXPECT_TRUE(frame.rect().contains(caption));
    const int topLine = drawnTopLine(frame);
    ASSERT_GE(topLine, 0);
    EXPECT_LT(topLine, caption.top());
}

// A template a nurse could not choose (no input code) stops the list there:
// the templates before it stay listed, the rest are not, and the failure is
// reported.
TEST_F(Templates, TemplateWithoutItsInputCodeStopsTheListThere)
{
    store->execute(QStringLiteral("insert into ordadm.mise_ord_master (MisOrdTempNo, mise_name, input_code, ward_code)"
                                  " values ('5', ?, null, ?)"),
                   {u8("无码模板"), Demo::WardCode});
    list->LoadOrderMaster();
    EXPECT_EQ(masterRows(), QStringList({u8("1|肺炎常规|FYCG"), u8("2|糖尿病常规|TNBCG")}));
    EXPECT_TRUE(oneCriticalBox(ui, "Nuvarel", u8("模板的编号、名称或输入码为空")));
}

// A template's name and input code as stored bytes, well-formed or not: the
// list shows each as the store reads it (QString::fromUtf8: a leading
// byte-order mark dropped, a malformed sequence replaced); and a name
// however long.
TEST_F(Templates, TemplateTextsOfAnyBytesOrLengthListedAsTheirDecodingMakesThem)
{
    const char* const bytes[] = {
        "41", "E6A8A1E69DBF", "C3A9", "DFBF", "E0A080", "EFBFBF", "EFBBBF41", "41EFBBBF42", "C0AF", "E08080",
        "EDA080", "F09F9880", "41E6A8", "8041", "61FF62", "E6A841",
    };
    QHash<QString, QString> expected;  // by template number: name|input code
    int number = 901;
    for (const char* hex : bytes) {
        const QString no = QString::number(number++);
        store->execute(QStringLiteral("insert into ordadm.mise_ord_master (MisOrdTempNo, mise_name, input_code,"
                                      " ward_code) values (?, cast(X'%1' as text), cast(X'%1' as text), ?)")
                           .arg(QLatin1String(hex)),
                       {no, Demo::WardCode});
        const QString text = QString::fromUtf8(QByteArray::fromHex(hex));
        expected.insert(no, text + QLatin1Char('|') + text);
    }
    // A name of tens of thousands of characters is listed whole.
    const QString longName(70000, QChar(u'模'));
    store->execute(QStringLiteral("insert into ordadm.mise_ord_master (MisOrdTempNo, mise_name, input_code, ward_code)"
                                  " values ('999', ?, 'CM', ?)"),
                   {longName, Demo::WardCode});
    expected.insert(QStringLiteral("999"), longName + QStringLiteral("|CM"));
    list->LoadOrderMaster();
    QHash<QString, QString> listed;
    for (const QString& row : masterRows()) {
        const qsizetype bar = row.indexOf(QLatin1Char('|'));
        if (expected.contains(row.left(bar)))
            listed.insert(row.left(bar), row.mid(bar + 1));
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        EXPECT_EQ(listed.value(it.key()), it.value()) << "template " << it.key().toStdString();
    EXPECT_TRUE(ui.shown.empty());
}

TEST_F(Templates, ChosenTemplateListsItsOrdersEachMainOrderFollowedByItsSubOrders)
{
    choose(1);
    EXPECT_EQ(list->templateNo(), "1");
    EXPECT_EQ(list->txtName->text(), u8("肺炎常规"));
    EXPECT_EQ(list->TxtInput->text(), "FYCG");
    const QStringList rows = orderRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(rows[0].startsWith(u8("0|护理|二级护理||")));
    EXPECT_TRUE(rows[1].startsWith(u8("0|药品|0.9%氯化钠注射液 250ml|250ml|静脉滴注|")));
    // The sub-order shows its text and dose only, right under its main order.
    EXPECT_EQ(rows[2], u8("||青霉素 160万U|160万U|||2|2"));
    EXPECT_TRUE(rows[3].startsWith(u8("1|化验|血常规|")));
    EXPECT_TRUE(list->CmdAdd->isEnabled());
}

// An order whose text is longer than 65,535 characters is listed whole all
// the same, and the rows after it stay in their places.
TEST_F(Templates, OrderTooLongForOneRowStringIsListedWholeAmongTheOthers)
{
    const QString longText = QString(70000, QChar(u'药'));
    store->execute(QStringLiteral("insert into ordadm.miseOrders (MisOrdTempNo, order_no, order_sub_no,"
                                  " repeat_indicator, order_class, order_text, dosage, dosage_unit)"
                                  " values ('1', 3, 2, 1, ?, ?, 2, ?)"),
                   {u8("化验"), longText, u8("片")});
    choose(1);
    const QStringList rows = orderRows();
    ASSERT_EQ(rows.size(), 6);
    EXPECT_TRUE(rows[3].startsWith(u8("1|化验|血常规|")));
    EXPECT_EQ(rows[4], u8("||") + longText + u8("|2片|||3|2"));
    EXPECT_TRUE(rows[5].startsWith(u8("1|检查|胸部正位片|")));
}

// A long template's rows take more room than one block of the list's
// memory holds: each row keeps its own texts across the blocks' edges, a
// list made again (as after every save) lets go of the rows before, and a
// row written over keeps the other rows as they were.
TEST_F(Templates, LongTemplateRowsKeepTheirTextsAcrossReloadsAndWrites)
{
    constexpr int orders = 60;
    auto textOf = [](int k) { return QString(1000 + k, QChar(u'甲' + k)) + QString::number(k); };
    for (int k = 0; k < orders; ++k)
        store->execute(QStringLiteral("insert into ordadm.miseOrders (MisOrdTempNo, order_no, order_sub_no,"
                                      " repeat_indicator, order_class, order_text, dosage, dosage_unit)"
                                      " values ('1', ?, 1, 1, ?, ?, 2, ?)"),
                       {100 + k, u8("化验"), textOf(k), u8("片")});
    auto expectListed = [&](int skipped) {
        const QStringList rows = orderRows();
        ASSERT_EQ(rows.size(), 5 + orders);
        for (int k = 0; k < orders; ++k) {
            if (k == skipped)
                continue;
            EXPECT_EQ(rows[5 + k], u8("1|化验|") + textOf(k) + u8("|2片|||") + QString::number(100 + k) + u8("|1"))
                << k;
        }
    };
    choose(1);
    expectListed(-1);
    choose(1);
    expectListed(-1);
    list->grdOrderList->setTextMatrix(5 + 30 + 1, TemplateList::ColText, u8("改写"));
    EXPECT_EQ(list->grdOrderList->TextMatrix(5 + 30 + 1, TemplateList::ColText), u8("改写"));
    expectListed(30);
}

// Every cell of a listed order, the hidden ones too: the columns the list
// does not write stay empty, a row whose sub number is not 1 shows no type,
// class, route or frequency, Null cells show empty, a dose of 0 or none no
// dose, a dose without its unit its number alone, and a text or unit
// outside the Basic Multilingual Plane whole.
TEST_F(Templates, EveryCellOfAListedOrderAsTheListWritesIt)
{
    struct Case {
        int orderNo;
        QVariant subNo, type, cls, text, dose, unit, route, frequency;
        const char* cells;  // all twelve
    } cases[] = {
        {5, 1, {}, {}, u8("无剂量医嘱"), {}, {}, {}, {}, "||||无剂量医嘱|||||5|1|"},
        {5, 2, 1, u8("药品"), u8("𠀀字药"), 0.3333, u8("g"), u8("口服"), u8("tid"), "||||𠀀字药|0.333g||||5|2|"},
        {6, 0, 0, u8("护理"), u8("零子号医嘱"), 1.5, u8("次"), u8("外用"), u8("qd"), "||||零子号医嘱|1.5次||||6|0|"},
        {7, 1, 1, u8("化验"), u8("尿常规"), 0, u8("ml"), QString(), u8("st"), "|1|化验||尿常规||||st|7|1|"},
        {8, 1, 0, u8("药品"), u8("甲"), 250, u8("ml"), u8("静脉滴注"), u8("bid"), "|0|药品||甲|250ml||静脉滴注|bid|8|1|"},
        {8, 2, 0, u8("药品"), u8("乙"), 250, u8("mg"), u8("静脉滴注"), u8("bid"), "||||乙|250mg||||8|2|"},
        {9, 1, 0, u8("药品"), u8("无单位"), 2, {}, {}, {}, "|0|药品||无单位|2||||9|1|"},
        {9, 2, 0, u8("药品"), u8("怪单位"), 0.5, u8("𠀀"), {}, {}, "||||怪单位|0.5𠀀||||9|2|"},
    };
    for (const Case& c : cases)
        store->execute(QStringLiteral("insert into ordadm.miseOrders (MisOrdTempNo, order_no, order_sub_no,"
                                      " repeat_indicator, order_class, order_text, dosage, dosage_unit, administration,"
                                      " frequency) values ('1', ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                       {c.orderNo, c.subNo, c.type, c.cls, c.text, c.dose, c.unit, c.route, c.frequency});
    // More doses than the list keeps made, each its own.
    for (int k = 0; k < 40; ++k)
        store->execute(QStringLiteral("insert into ordadm.miseOrders (MisOrdTempNo, order_no, order_sub_no,"
                                      " repeat_indicator, order_class, order_text, dosage, dosage_unit)"
                                      " values ('1', ?, 1, 0, ?, ?, ?, 'mg')"),
                       {10 + k, u8("药品"), u8("剂量") + QString::number(k), 1 + k * 0.5});
    choose(1);
    const FlexGrid* g = list->grdOrderList;
    ASSERT_EQ(g->Rows(), 1 + 5 + int(std::size(cases)) + 40);
    auto cells = [g](int row) {
        QStringList texts;
        for (int c = 0; c < TemplateList::ColumnCount; ++c)
            texts << g->TextMatrix(row, c);
        return texts.join(QLatin1Char('|')).toStdString();
    };
    EXPECT_EQ(cells(1), "|0|护理||二级护理||||qd|1|1|");
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cells(6 + int(i)), cases[i].cells) << i;
    for (int k = 0; k < 40; ++k) {
        const QString shown = u8("|0|药品||剂量") + QString::number(k) + QLatin1Char('|')
                              + QString::number(1 + k * 0.5) + u8("mg||||") + QString::number(10 + k) + u8("|1|");
        EXPECT_EQ(cells(6 + int(std::size(cases)) + k), shown.toStdString()) << k;
    }
    EXPECT_TRUE(ui.shown.empty());
}

// An order whose dose is no number is listed with the dose blank, and every
// order after it as stored: the template is told once, with the table and
// the field.
TEST_F(Templates, AnOrderWhoseDoseIsNoNumberIsListedBlankAndTold)
{
    store->execute(QStringLiteral("update ordadm.miseOrders set dosage = 'abc' where MisOrdTempNo = '1'"
                                  " and order_no = 2 and order_sub_no = 2"));
    choose(1);
    const QStringList rows = orderRows();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(rows[0].startsWith(u8("0|护理|二级护理||")));
    EXPECT_EQ(rows[1], u8("0|药品|0.9%氯化钠注射液 250ml|250ml|静脉滴注|bid|2|1"));
    EXPECT_EQ(rows[2], u8("||青霉素 160万U||||2|2"));
    EXPECT_TRUE(rows[3].contains(u8("血常规")));
    EXPECT_TRUE(rows[4].contains(u8("胸部正位片")));
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.startsWith(u8("医嘱模板1的以下数据不能按其类型读取"))) << ui.shown[0].text.toStdString();
    EXPECT_TRUE(ui.shown[0].text.contains(u8("ordadm.miseOrders.dosage：“abc”"))) << ui.shown[0].text.toStdString();
}

TEST_F(Templates, TypeAndClassFiltersNarrowTheList)
{
    choose(1);
    struct Case {
        QRadioButton* option;
        const char* cls;
        QStringList texts;
    } cases[] = {
        {list->optTempoary, "全部", {u8("血常规"), u8("胸部正位片")}},
        {list->optTempoary, "化验", {u8("血常规")}},
        {list->optTypePermanent, "药品", {u8("0.9%氯化钠注射液 250ml"), u8("青霉素 160万U")}},
        {list->optTypePermanent, "全部", {u8("二级护理"), u8("0.9%氯化钠注射液 250ml"), u8("青霉素 160万U")}},
        {list->optTypeAll, "检查", {u8("胸部正位片")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cls);
        c.option->click();
        list->CmbClass->setCurrentText(u8(c.cls));
        list->CmbClass_Click();
        QStringList texts;
        for (const QString& row : orderRows())
            texts << row.section(QLatin1Char('|'), 2, 2);
        EXPECT_EQ(texts, c.texts);
    }
    // A click on the template lists every order whatever the option shows.
    list->CmbClass->setCurrentIndex(0);
    list->optTempoary->click();
    choose(1);
    EXPECT_EQ(orderRows().size(), 5);
}

TEST(TemplateList, DoseCellsAsTheListShowsThem)
{
    struct Case {
        double dose;
        const char* unit;
        const char* shown;
    } cases[] = {{2, "片", "2片"}, {0.5, "g", "0.5g"}, {0.3333, "g", "0.333g"}, {0, "g", ""}, {-1, "g", ""},
                 {250, "ml", "250ml"}, {1.5, "g", "1.5g"},
                 // Fractions rounded to three places: up, down, to nothing, to
                 // a whole one, and at a half, where the exact value decides
                 // (0.0015 is stored a little above it, 0.1235 a little below).
                 {0.05, "g", "0.05g"}, {0.0996, "g", "0.1g"}, {0.12345, "g", "0.123g"}, {0.0004, "g", "0g"},
                 {0.9996, "g", "1g"}, {0.0015, "g", "0.002g"}, {0.1235, "g", "0.123g"}, {0.0005, "g", "0.001g"},
                 {1e-300, "g", "0g"}};
    for (const Case& c : cases)
        EXPECT_EQ(TemplateList::doseText(c.dose, u8(c.unit)), u8(c.shown)) << c.dose;
}

TEST_F(Templates, AddedTemplateGoesToTheEndOfTheListChosenAndEmpty)
{
    choose(1);
    list->cmdMAdd->click();
    EXPECT_EQ(list->EditState(), u8("新增"));
    EXPECT_FALSE(list->frameButton->isEnabled());
    // 取消(&N) stands where 增加(&J) was.
    EXPECT_FALSE(list->cmdMCancel->isHidden());
    EXPECT_TRUE(list->cmdMAdd->isHidden());
    EXPECT_EQ(list->grdOrderList->Rows(), 1);
    typeIntoBox(list->txtName, u8("心衰常规护理方案"));
    pressKey(list->txtName, Qt::Key_Tab);
    EXPECT_EQ(list->TxtInput->text(), "XSCGHL");
    list->cmdMSave->click();
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    EXPECT_EQ(list->templateNo(), "13");
    EXPECT_EQ(masterRows().last(), u8("13|心衰常规护理方案|XSCGHL"));
    EXPECT_EQ(list->EditState(), "");
    EXPECT_TRUE(list->CmdAdd->isEnabled());
    EXPECT_TRUE(list->cmdMCancel->isHidden());
    EXPECT_EQ(scalar("select mise_name from ordadm.mise_ord_master where MisOrdTempNo = '13'").toString(),
              u8("心衰常规护理方案"));
}

TEST_F(Templates, SavingWithoutNameOrInputCodeRefusesAndGoesBackToBrowsing)
{
    struct Case {
        const char* name;
        const char* input;
        const char* message;
    } cases[] = {{"", "AB", "你没输模板名"}, {"  ", "AB", "你没输模板名"}, {"新模板", "  ", "你没输输入法"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        ui.clear();
        list->cmdMAdd->click();
        typeIntoBox(list->txtName, u8(c.name));
        typeIntoBox(list->TxtInput, u8(c.input));
        list->cmdMSave->click();
        ASSERT_EQ(ui.shown.size(), 1u);
        EXPECT_EQ(ui.shown[0].text, u8(c.message));
        EXPECT_EQ(ui.shown[0].icon, vbInformation);
        EXPECT_EQ(list->EditState(), "");
        EXPECT_EQ(masterRows().size(), 3);
    }
}

TEST_F(Templates, RenamedTemplateKeepsItsNumberAndRow)
{
    choose(2);
    list->cmdMUpdate->click();
    EXPECT_EQ(list->EditState(), u8("编辑"));
    EXPECT_TRUE(list->TxtInput->isEnabled());
    typeIntoBox(list->txtName, u8("糖尿病护理"));
    pressKey(list->txtName, Qt::Key_Tab);
    list->cmdMSave->click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, u8("修改成功！"));
    EXPECT_EQ(masterRows(), QStringList({u8("1|肺炎常规|FYCG"), u8("2|糖尿病护理|TNBHL"), u8("12|术后常规|SHCG")}));
    EXPECT_EQ(scalar("select mise_name from ordadm.mise_ord_master where MisOrdTempNo = '2'").toString(),
              u8("糖尿病护理"));
    // The orders stay listed.
    EXPECT_EQ(orderRows().size(), 3);
}

TEST_F(Templates, RenamingATemplateDeletedElsewhereReportsItAndChangesNoRow)
{
    choose(2);
    list->cmdMUpdate->click();
    OrdersRule().MiseOrderTempleDelete("2", 0, 0);
    typeIntoBox(list->txtName, u8("糖尿病护理"));
    list->cmdMSave->click();
    EXPECT_TRUE(oneCriticalBox(ui));
    EXPECT_TRUE(ui.shown[0].text.contains(u8("不存在"))) << ui.shown[0].text.toStdString();
    EXPECT_EQ(masterRows()[1], u8("2|糖尿病常规|TNBCG"));
    // Still renaming: the nurse may cancel.
    EXPECT_EQ(list->EditState(), u8("编辑"));
}

TEST_F(Templates, DeletedTemplateGoesWithAllItsOrdersAndLines)
{
    choose(1);
    ui.queueAnswer(vbNo);
    list->cmdMDelete->click();
    EXPECT_EQ(masterRows().size(), 3);
    EXPECT_EQ(count("miseOrders", "1"), 5);

    ui.clear();
    ui.queueAnswer(vbYes);
    list->cmdMDelete->click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, u8("你确实要删除此模板吗？"));
    EXPECT_EQ(masterRows(), QStringList({u8("2|糖尿病常规|TNBCG"), u8("12|术后常规|SHCG")}));
    EXPECT_EQ(list->templateNo(), "");
    EXPECT_EQ(list->txtName->text(), "");
    EXPECT_EQ(list->grdOrderList->Rows(), 1);
    EXPECT_EQ(count("miseOrders", "1"), 0);
    EXPECT_EQ(count("mise_order_costs", "1"), 0);
    EXPECT_EQ(count("mise_ord_master", "1"), 0);
    EXPECT_EQ(count("miseOrders", "2"), 3);

    ui.clear();
    list->cmdMDelete->click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, u8("你的模板号没有（可能你的模板名称输错了）"));
}

TEST_F(Templates, TemplateChosenByTypingItsName)
{
    EXPECT_TRUE(typeAndLeave(list->txtName, u8("糖尿")));
    EXPECT_TRUE(pickers.shown.empty());
    EXPECT_EQ(list->templateNo(), "2");
    EXPECT_EQ(list->TxtInput->text(), "TNBCG");
    EXPECT_EQ(orderRows().size(), 3);

    // Several matches open the picker; leaving it empties the box.
    pickers.queueCode(std::nullopt);
    const bool left = typeAndLeave(list->txtName, u8("常规"));
    ASSERT_EQ(pickers.shown.size(), 1u);
    EXPECT_EQ(pickers.shown[0].column("MiseOrdTemName").size(), 3);
    EXPECT_FALSE(left);
    EXPECT_EQ(list->txtName->text(), "");
    EXPECT_EQ(list->templateNo(), "");

    // A name that finds nothing empties the box too, saying what was typed.
    ui.clear();
    EXPECT_FALSE(typeAndLeave(list->txtName, u8("没有这个模板")));
    EXPECT_EQ(list->txtName->text(), "");
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_TRUE(ui.shown[0].text.contains(u8("没有这个模板"))) << ui.shown[0].text.toStdString();
}

TEST_F(Templates, DeletingAMainOrderTakesItsSubOrdersASubOrderGoesAlone)
{
    choose(1);
    select(2);
    ui.queueAnswer(vbYes);
    list->cmdDelete->click();
    EXPECT_EQ(orderRows().size(), 3);
    EXPECT_EQ(count("miseOrders", "1"), 3);
    EXPECT_EQ(scalar("select count(*) from ordadm.mise_order_costs where MisOrdTempNo = '1' and order_no = 2").toInt(), 0);

    choose(3);
    EXPECT_EQ(list->templateNo(), "12");
    // The last main order of the list: the removal stops at the grid's end.
    select(3);
    ui.queueAnswer(vbYes);
    list->cmdDelete->click();
    EXPECT_EQ(orderRows().size(), 2);
}

TEST_F(Templates, OrderButtonsWithoutATemplateOrARow)
{
    list->CmdAdd_Click();
    ASSERT_EQ(ui.shown.size(), 1u);
    EXPECT_EQ(ui.shown[0].text, u8("你得先选一模板"));
    choose(1);
    select(0);
    ui.clear();
    ShownModally<frmMiseAdd> editor;
    list->CmdUpdate_Click();
    list->cmdDelete_Click();
    list->grdOrderList_DblClick();
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_FALSE(editor.shown);
}

TEST_F(Templates, ChangingAnOrderDeletedElsewhereRemovesItsRow)
{
    choose(1);
    OrdersRule().MiseOrderTempleDelete("1", 3, 1);
    select(4);
    ShownModally<frmMiseAdd> editor;
    list->CmdUpdate_Click();
    EXPECT_TRUE(oneCriticalBox(ui, gMsgTitle, u8("该条医嘱不存在或已被他人删除")));
    EXPECT_FALSE(editor.shown);
    EXPECT_EQ(orderRows().size(), 4);
    // Viewing a vanished order shows nothing and says nothing.
    OrdersRule().MiseOrderTempleDelete("1", 4, 1);
    select(4);
    ui.clear();
    list->grdOrderList_DblClick();
    EXPECT_TRUE(ui.shown.empty());
    EXPECT_FALSE(editor.shown);
}

TEST_F(Templates, ViewAndChangeOpenTheEditorOnTheSelectedOrder)
{
    choose(1);
    select(2);
    QString mode, text, dose;
    int lines = 0;
    {
        ShownModally<frmMiseAdd> viewed([&](frmMiseAdd* e) {
            mode = e->showMode;
            text = e->txtOrder->text();
            dose = e->txtDosage->text();
            lines = e->grdOrderCosts->Rows() - 1;
        });
        list->grdOrderList_DblClick();
        ASSERT_TRUE(viewed.shown);
    }
    EXPECT_EQ(mode, u8("浏览"));
    EXPECT_EQ(text, u8("0.9%氯化钠注射液 250ml"));
    EXPECT_EQ(dose, "250");
    EXPECT_EQ(lines, 3);

    ShownModally<frmMiseAdd> changed([&](frmMiseAdd* e) { mode = e->showMode; });
    list->CmdUpdate_Click();
    ASSERT_TRUE(changed.shown);
    EXPECT_EQ(mode, u8("修改"));
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// A template order whose dose is no number and whose duration is "3天"
// opens for a change with the dose blank and the duration as stored, to be
// put right; one box names the template's order, the table and the field.
TEST_F(Templates, AnOrderWithADurationOfTextOpensWithItAsStored)
{
    store->execute(QStringLiteral("update ordadm.miseOrders set dosage = 'abc', duration = ?"
                                  " where MisOrdTempNo = '1' and order_no = 2 and order_sub_no = 1"),
                   {u8("3天")});
    choose(1);
    select(2);
    ui.clear();
    QString duration, dose;
    ShownModally<frmMiseAdd> changed([&](frmMiseAdd* e) {
        duration = e->txtDuration->text();
        dose = e->txtDosage->text();
    });
    list->CmdUpdate_Click();
    ASSERT_TRUE(changed.shown) << ui.texts().join("\n").toStdString();
    EXPECT_EQ(duration, u8("3天"));
    EXPECT_EQ(dose, "");
    ASSERT_EQ(ui.shown.size(), 1u) << ui.texts().join("\n").toStdString();
    EXPECT_TRUE(ui.shown[0].text.startsWith(u8("医嘱模板1的医嘱2"))) << ui.shown[0].text.toStdString();
    EXPECT_TRUE(ui.shown[0].text.contains(u8("ordadm.miseOrders.duration：“3天”"))) << ui.shown[0].text.toStdString();
}

TEST_F(Templates, AddOpensTheEditorWithTheTemplateHeader)
{
    choose(2);
    QStringList header;
    ShownModally<frmMiseAdd> added([&](frmMiseAdd* e) {
        header << e->showMode << e->txtName->text() << e->TxtInput->text() << e->txtDept->text()
               << QString::number(e->isActive);
    });
    list->CmdAdd_Click();
    ASSERT_TRUE(added.shown);
    EXPECT_EQ(header, QStringList({u8("新增"), u8("糖尿病常规"), "TNBCG", gSysParam.Ward_Name, "1"}));
}

// The list fills the new order's header and start time once the editor is
// in its mode: leaving it untouched asks nothing, leaving it typed asks, and
// Yes leaves the template and the list as they were.
TEST_F(Templates, NewOrderLeftUnsavedStoresNothing)
{
    choose(1);
    const QStringList rows = orderRows();
    {
        ShownModally<frmMiseAdd> untouched([&](frmMiseAdd* e) { e->cbExit->click(); });
        list->CmdAdd_Click();
        ASSERT_TRUE(untouched.shown);
        EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
    }
    ShownModally<frmMiseAdd> typed([&](frmMiseAdd* e) {
        typeIntoBox(e->txtOthers, u8("每两小时巡视"));
        ui.queueAnswer(vbYes);
        e->cbExit->click();
    });
    list->CmdAdd_Click();
    ASSERT_TRUE(typed.shown);
    EXPECT_EQ(ui.texts(), QStringList{u8("医嘱尚未保存，确实要放弃所做的修改吗？")});
    EXPECT_EQ(count("miseOrders", "1"), 5);
    EXPECT_EQ(orderRows(), rows);
}

// The window sees every key first: Enter moves on as Tab does, also from
// the grids; Ctrl+F goes to the order grid; a digit in the class list
// chooses its entry and lists that class.
TEST_F(Templates, KeysMoveOnChooseAClassAndReachTheOrderGrid)
{
    choose(1);
    list->show();
    QApplication::setActiveWindow(list.get());
    list->CmbClass->setFocus();
    pressKey(list->CmbClass, Qt::Key_2);
    EXPECT_EQ(list->CmbClass->currentText(), u8("药品"));
    EXPECT_EQ(orderRows().size(), 2);
    list->txtName->setFocus();
    QTest::keyClick(list->txtName, Qt::Key_F, Qt::ControlModifier);
    QWidget* focused = QApplication::focusWidget();
    EXPECT_TRUE(focused == list->grdOrderList || list->grdOrderList->isAncestorOf(focused));
    pressKey(focused, Qt::Key_Return);
    EXPECT_NE(QApplication::focusWidget(), focused);
    list->cmdExit->click();
    EXPECT_FALSE(list->isVisible());
}

// A list only shown and a ticked list (the template import's) show every
// cell alike, whatever the store holds: numbers of any size or sign, numbers
// stored as texts or fractions, Null, blank, numbers in text columns,
// multi-byte, invalid and beyond-the-plane UTF-8, a leading byte-order mark,
// a text longer than 65,535 characters.
TEST_F(Templates, ShownAndTickedListsShowEveryStoredCellAlike)
{
    const char* const rows[][9] = {
        // order_no, order_sub_no, repeat_indicator, order_class, order_text, dosage, dosage_unit,
        // administration, frequency: each as the statement's value
        {"0", "1", "0", "'药品'", "'甲'", "250", "'ml'", "'静脉滴注'", "'bid'"},
        {"0", "2", "1", "'药品'", "'乙'", "0.5", "'g'", "'静脉滴注'", "'bid'"},
        {"9", "1", "1", "''", "''", "1", "''", "''", "''"},
        {"10", "1", "100", "null", "null", "null", "null", "null", "null"},
        {"99", "1", "-1", "'123'", "'456'", "1.5", "'7'", "'8'", "'9'"},
        {"100", "1", "10", "cast(X'C3A9' as text)", "cast(X'F09F9880' as text)", "2",
         "cast(X'EFBBBF41' as text)", "cast(X'C3' as text)", "cast(X'8041' as text)"},
        {"101", "0", "2", "cast(X'EFBBBF41' as text)", "cast(X'E6A8' as text)", "0.0001", "cast(X'C3' as text)",
         "'口服'", "'tid'"},
        {"32767", "1", "null", "'护理'", "replace(hex(zeroblob(35000)), '00', '模')", "3", "'次'",
         "replace(hex(zeroblob(35000)), '00', 'q')", "'qd'"},
        {"-1", "1", "0", "'护理'", "'负号'", "1", "'次'", "'外用'", "'qd'"},
        {"-100", "-5", "9", "'护理'", "'负子号'", "1", "'次'", "'外用'", "'qd'"},
        {"'x1'", "1", "'L'", "'化验'", "'文字号'", "1", "'次'", "'外用'", "'st'"},
        {"2.5", "1.5", "0.5", "'化验'", "'小数号'", "1", "'次'", "'外用'", "'st'"},
        {"4294967296", "1", "12345678901", "'化验'", "'大号'", "1", "'次'", "'外用'", "'st'"},
        {"12", "''", "1", "'化验'", "'空子号'", "1", "'次'", "'外用'", "'st'"},
        {"13", "'a'", "1", "'化验'", "'文字子号'", "1", "'次'", "'外用'", "'st'"},
        {"14", "1", "'1'", "'化验'", "'文字类型'", "1", "'次'", "'外用'", "'st'"},
    };
    for (const auto& r : rows)
        store->execute(QStringLiteral("insert into ordadm.miseOrders (MisOrdTempNo, order_no, order_sub_no,"
                                      " repeat_indicator, order_class, order_text, dosage, dosage_unit,"
                                      " administration, frequency) values ('77', %1, %2, %3, %4, %5, %6, %7, %8, %9)")
                           .arg(u8(r[0]), u8(r[1]), u8(r[2]), u8(r[3]), u8(r[4]), u8(r[5]), u8(r[6]), u8(r[7]),
                                u8(r[8])));
    FlexGrid shown;
    FlexGrid ticked;
    TemplateList::layOutOrderGrid(shown, false);
    TemplateList::layOutOrderGrid(ticked, true);
    TemplateList::loadOrderGrid(shown, QStringLiteral("77"), 2, u8("全部"), false);
    TemplateList::loadOrderGrid(ticked, QStringLiteral("77"), 2, u8("全部"), true);
    ASSERT_EQ(shown.Rows(), 1 + int(std::size(rows)));
    ASSERT_EQ(ticked.Rows(), shown.Rows());
    QStringList numbers;
    for (int r = 1; r < shown.Rows(); ++r) {
        EXPECT_EQ(shown.TextMatrix(r, 0), QString()) << r;
        EXPECT_EQ(ticked.TextMatrix(r, 0), QStringLiteral("False")) << r;
        for (int c = 1; c < TemplateList::ColumnCount; ++c)
            EXPECT_EQ(shown.TextMatrix(r, c).toStdString(), ticked.TextMatrix(r, c).toStdString())
                << "row " << r << ", column " << c;
        numbers << shown.TextMatrix(r, TemplateList::ColType) + u'/' + shown.TextMatrix(r, TemplateList::ColOrderNo)
                       + u'/' + shown.TextMatrix(r, TemplateList::ColSubNo);
    }
    // The numbers themselves, in the list's order (numbers before texts).
    EXPECT_EQ(numbers.join(u' ').toStdString(),
              "/-100/-5 0/-1/1 0/0/1 /0/2 /2.5/1.5 1/9/1 100/10/1 /12/ /13/a 1/14/1 -1/99/1 10/100/1 /101/0 "
              "/32767/1 12345678901/4294967296/1 L/x1/1");
    EXPECT_TRUE(ui.shown.empty()) << ui.lastText().toStdString();
}

// A read of a template's orders that fails part way leaves its rows from the
// failure on empty. A list that keeps its records (the template list) has an
// empty record under each of them, so every row below the heading is one it
// can remove, the last one included, and the rows before stay as read.
TEST_F(Templates, RowsLeftEmptyByAFailedReadAreRecordsOfAKeptList)
{
    FlexGrid grid;
    TemplateList::layOutOrderGrid(grid, false);
    ListedRows<TemplateList::TemplateLine> listed(grid, &TemplateList::cellText);
    int read = 0;
    const auto failOnThird = [&read](qint16, qint16) {
        if (++read == 3)
            throw AppError(ErrNo::Overflow, QStringLiteral("test"), QStringLiteral("医嘱号超出范围"));
        return false;
    };
    EXPECT_THROW(TemplateList::loadOrderGrid(grid, QStringLiteral("1"), 2, u8("全部"), false, failOnThird,
                                             [&listed](std::shared_ptr<TypedRows<TemplateList::TemplateLine>> lines) {
                                                 listed.show(std::move(lines));
                                             }),
                 AppError);
    ASSERT_EQ(grid.Rows(), 1 + 5);
    ASSERT_EQ(listed.rows().size(), 5u);
    auto texts = [&grid] {
        QStringList shown;
        for (int r = 1; r < grid.Rows(); ++r)
            shown << grid.TextMatrix(r, TemplateList::ColText);
        return shown;
    };
    EXPECT_EQ(texts(), (QStringList{u8("二级护理"), u8("0.9%氯化钠注射液 250ml"), {}, {}, {}}));
    for (int r = 1; r < grid.Rows(); ++r)
        EXPECT_EQ(grid.sourceRow(r), r - 1) << r;
    listed.remove(5);
    listed.remove(3);
    EXPECT_EQ(texts(), (QStringList{u8("二级护理"), u8("0.9%氯化钠注射液 250ml"), {}}));
    EXPECT_EQ(listed.rows().size(), 3u);
}

}  // namespace
