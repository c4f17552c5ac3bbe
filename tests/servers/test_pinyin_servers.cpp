#include "support/DemoStoreTest.h"

#include "servers/ChargePriceSchedule.h"
#include "servers/GetPhonetic.h"
#include "servers/LocalClinicNameInput.h"
#include "servers/LocalPhamNameInput.h"
#include "servers/LocalPriceNameInput.h"
#include "servers/PhamInfo.h"
#include "servers/PinyinLookup.h"
#include "support/KeyPresses.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTreeWidget>

namespace {

// The demo store, with the user's pick among several entries answered by
// the test: `answer` is the row picked (-1 = the list closed without one),
// and every list offered is kept.
class PinyinServersTest : public DemoStoreTest
{
protected:
    void SetUp() override
    {
        DemoStoreTest::SetUp();
        PinyinLookup::setChooserForTests([this](const QString& title, const std::vector<QStringList>& rows) {
            offered.push_back({title, rows});
            return answer;
        });
    }

    void TearDown() override
    {
        PinyinLookup::setChooserForTests({});
        DemoStoreTest::TearDown();
    }

    void addPrice(const QString& cls, const QString& code, const QString& name, const QString& input)
    {
        store->execute("insert into hiscomm.dbo.price_list (item_class, item_code, item_spec, item_name,"
                       " units, price, fee_type_mask, input_code) values (?, ?, '', ?, '次', 1, 0, ?)",
                       {cls, code, name, input});
    }

    struct Offer {
        QString title;
        std::vector<QStringList> rows;
    };
    std::vector<Offer> offered;
    int answer = 0;
};

TEST_F(PinyinServersTest, CallersSpellingsOfTheNamesCreateTheClasses)
{
    for (const QString name : {"Pommerin.LocalPriceNameInput", "pommerin.localpricenameinput",
                               "Pommerin.LocalPhamNameInput", "Pommerin.LocalClinicNameInput",
                               "Pommerin.GetPhonetic", "Tarvello.ChargePriceSchedule", "Sollen20.phaminfo",
                               "Sollen20.PhamInfo"}) {
        auto object = CreateObject(name);
        ASSERT_NE(object, nullptr) << name.toStdString();
        EXPECT_EQ(object->progId().toLower(), name.toLower());
    }
}

TEST_F(PinyinServersTest, PriceItemsAreFoundByInputCodeCodeOrNameWithinTheirClass)
{
    struct Case {
        const char* itemClass;
        const char* typed;
        bool found;
        const char* code;
        const char* name;
        size_t listed;  // rows of the pick list; 0 = none was shown
    };
    const std::vector<Case> cases = {
        {"C", "XCG", true, "C0001", "血常规", 0},
        {"C", " xcg ", true, "C0001", "血常规", 0},    // case and surrounding blanks do not count
        {"C", "C0003", true, "C0003", "血糖", 0},      // by code
        {"E", "输液器", true, "E0007", "一次性输液器", 0},  // by a part of the name
        {"A", "QMS", true, "Y0001", "青霉素", 0},       // three 规格 are one item
        {"E", "XY", true, "E0005", "吸氧", 0},          // two 规格 likewise
        {"C", "X", true, "C0001", "血常规", 2},         // XCG and XT: the user picks the first
        {"D", "XCG", false, "", "", 0},                 // another class's item
        {"C", "QQQ", false, "", "", 0},
        {"C", "", false, "", "", 0},
        {"C", "   ", false, "", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.itemClass) + " / " + c.typed);
        offered.clear();
        LocalPriceNameInput input;
        EXPECT_EQ(input.FindByPym(QString::fromUtf8(c.itemClass), QString::fromUtf8(c.typed), "/nowhere", ""),
                  c.found);
        EXPECT_EQ(input.ItemCode, QString::fromUtf8(c.code));
        EXPECT_EQ(input.ItemName, QString::fromUtf8(c.name));
        ASSERT_EQ(offered.size(), c.listed ? 1u : 0u);
        if (c.listed) {
            EXPECT_EQ(offered[0].rows.size(), c.listed);
        }
    }
}

TEST_F(PinyinServersTest, SeveralItemsAreListedExactMatchesFirstAndThePickIsTaken)
{
    addPrice("C", "C0100", "血型鉴定", "X");
    LocalPriceNameInput input;

    answer = 2;
    ASSERT_TRUE(input.FindByPym("C", "x", "", ""));
    ASSERT_EQ(offered.size(), 1u);
    const std::vector<QStringList> expected = {
        {"C0100", "血型鉴定", "X"}, {"C0001", "血常规", "XCG"}, {"C0003", "血糖", "XT"}};
    EXPECT_EQ(offered[0].rows, expected);
    EXPECT_FALSE(offered[0].title.isEmpty());
    EXPECT_EQ(input.ItemCode, "C0003");
    EXPECT_EQ(input.ItemName, "血糖");

    // Closing the list without a pick is no item, and clears the last one.
    answer = -1;
    EXPECT_FALSE(input.FindByPym("C", "X", "", ""));
    EXPECT_TRUE(input.ItemCode.isEmpty());
    EXPECT_TRUE(input.ItemName.isEmpty());
}

TEST_F(PinyinServersTest, PatternCharactersTypedAreLettersOfTheCode)
{
    addPrice("Z", "Z0101", "甲项", "A_B");
    addPrice("Z", "Z0102", "乙项", "AXB");
    addPrice("Z", "Z0103", "丙项", "C%D");
    addPrice("Z", "Z0104", "丁项", "CXD");
    struct Case {
        const char* typed;
        bool found;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"A_", true, "Z0101"}, {"C%", true, "Z0103"}, {"%", false, ""}, {"_", false, ""},
        {"[A]", false, ""},   {"\\", false, ""},     {"x' or '1'='1", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        offered.clear();
        LocalPriceNameInput input;
        EXPECT_EQ(input.FindByPym("Z", c.typed, "", ""), c.found);
        EXPECT_EQ(input.ItemCode, c.code);
        EXPECT_TRUE(offered.empty());
    }
}

TEST_F(PinyinServersTest, DrugsAreFoundUnderTheirOwnNamesAndTheirAliases)
{
    struct Case {
        const char* typed;
        int answer;
        bool found;
        const char* code;
        const char* name;
        int alias;
        size_t listed;
    };
    const std::vector<Case> cases = {
        {"TBQSN", 0, true, "Y0002", "头孢曲松钠", 0, 0},
        {"lsf", 0, true, "Y0002", "罗氏芬", 1, 0},      // the trade name is an alias
        {"罗氏", 0, true, "Y0002", "罗氏芬", 1, 0},
        {"Y0001", 0, true, "Y0001", "青霉素", 0, 0},
        {"L", 1, true, "Y0002", "罗氏芬", 1, 2},         // LHN and LSF: the user picks the second
        {"L", -1, false, "", "", 0, 2},
        {"NONE", 0, false, "", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        offered.clear();
        answer = c.answer;
        LocalPhamNameInput input;
        input.Alias = 7;
        EXPECT_EQ(input.FindByPym(QString::fromUtf8(c.typed), ""), c.found);
        EXPECT_EQ(input.ItemCode, c.code);
        EXPECT_EQ(input.ItemName, QString::fromUtf8(c.name));
        EXPECT_EQ(input.Alias, c.alias);
        EXPECT_EQ(offered.size(), c.listed ? 1u : 0u);
    }
}

TEST_F(PinyinServersTest, ClinicItemsAreFoundWithinTheirOrderClass)
{
    struct Case {
        const char* letter;
        const char* typed;
        bool found;
        const char* code;
        const char* name;
    };
    const std::vector<Case> cases = {
        {"A", "QMS", true, "Y0001", "青霉素"},   // drugs under "A"
        {"B", "BLGKL", true, "ZC002", "板蓝根颗粒"},
        {"C", "SHQT", true, "C9001", "生化全套"},
        {"Z", "JRCY", true, "Z0001", "今日出院"},
        {"C", "QMS", false, "", ""},
        {"Z", "随便写的医嘱", false, "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        LocalClinicNameInput input;
        // Callers pass three arguments or four.
        EXPECT_EQ(input.FindByPym(c.letter, QString::fromUtf8(c.typed), ""), c.found);
        EXPECT_EQ(input.ItemCode, c.code);
        EXPECT_EQ(input.ItemName, QString::fromUtf8(c.name));
        EXPECT_EQ(input.FindByPym(c.letter, QString::fromUtf8(c.typed), "", ""), c.found);
        EXPECT_EQ(input.ItemCode, c.code);
    }
}

TEST_F(PinyinServersTest, AQueryFailureIsRaisedToTheCaller)
{
    store->execute("drop table hiscomm.dbo.price_list");
    store->execute("drop table phamstorenew.dbo.pham_name_dict");
    store->execute("drop table hiscomm.dbo.clinic_item");
    EXPECT_THROW(LocalPriceNameInput().FindByPym("C", "X", "", ""), AppError);
    EXPECT_THROW(LocalPhamNameInput().FindByPym("X", ""), AppError);
    EXPECT_THROW(LocalClinicNameInput().FindByPym("C", "X", ""), AppError);
}

TEST_F(PinyinServersTest, PinyinHeadsAreTheInitialsOfTheReadings)
{
    struct Case {
        const char* text;
        const char* head;
    };
    const std::vector<Case> cases = {
        {"青霉素", "QMS"},
        {"头孢曲松钠", "TBQSN"},
        {"0.9%氯化钠注射液", "09LHNZSY"},  // digits stay, signs go
        {"维生素C片", "WSSCP"},
        {"abc xyz", "ABCXYZ"},
        {"ＡＢ１２", "AB12"},              // full-width letters and digits
        {"心电图（常规）", "XDTCG"},
        {"Ⅰ级护理", "JHL"},                // a Roman numeral has no reading
        {"", ""},
    };
    GetPhonetic phonetic;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(phonetic.GetHead(QString::fromUtf8(c.text)), QString::fromUtf8(c.head));
    }
}

TEST_F(PinyinServersTest, ChargePriceScheduleGivesTheCoefficientOrNoRow)
{
    ChargePriceSchedule schedule;
    Recordset rs = schedule.Find("公费", "A");
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_FLOAT_EQ(float(rs.Fields("price_coeff").Dbl()), 0.9f);

    rs = schedule.Find("济困", "Z");
    ASSERT_EQ(rs.RecordCount(), 1);
    EXPECT_TRUE(rs.Fields("price_coeff").IsNull());

    EXPECT_TRUE(schedule.Find("公费", "D").Eof());
}

TEST_F(PinyinServersTest, DrugSpecificationsComeAsRowsOfAnArray)
{
    PhamInfo info;
    const QVariant specs = info.GetPhamSpec("Y0001");
    const QVariantList rows = specs.toList();
    QStringList texts;
    for (const QVariant& row : rows)
        texts << row.toList().value(0).toString();
    EXPECT_EQ(texts, (QStringList{"160万U", "400万U", "80万U"}));
    EXPECT_FALSE(info.GetPhamSpec("NOSUCH").isValid());
}

void showDialog(PinyinChoiceDialog& dialog)
{
    dialog.show();
    QApplication::processEvents();
    dialog.lvwItems->setFocus();
}

// The pick list itself, driven by keys as the user drives it.
TEST(PinyinChoiceDialogTest, EnterTakesTheCurrentRowAndEscTakesNone)
{
    const std::vector<QStringList> rows = {{"C0001", "血常规", "XCG"}, {"C0003", "血糖", "XT"}, {"C0100", "血型", "XX"}};
    struct Case {
        std::vector<Qt::Key> keys;
        int result;
        int chosen;
    };
    const std::vector<Case> cases = {
        {{Qt::Key_Return}, QDialog::Accepted, 0},
        {{Qt::Key_Down, Qt::Key_Enter}, QDialog::Accepted, 1},
        {{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down, Qt::Key_Up, Qt::Key_Return}, QDialog::Accepted, 1},
        {{Qt::Key_Down, Qt::Key_Escape}, QDialog::Rejected, -1},
    };
    for (const Case& c : cases) {
        PinyinChoiceDialog dialog("选择收费项目", rows);
        showDialog(dialog);
        EXPECT_EQ(dialog.lvwItems->topLevelItemCount(), 3);
        for (Qt::Key key : c.keys)
            pressKey(dialog.lvwItems, key);
        EXPECT_EQ(dialog.result(), c.result);
        EXPECT_EQ(dialog.chosenRow(), c.chosen);
    }
}

TEST(PinyinChoiceDialogTest, ADoubleClickTakesTheRow)
{
    PinyinChoiceDialog dialog("选择药品", {{"Y0003", "氯化钠", "LHN"}, {"Y0002", "罗氏芬", "LSF"}});
    showDialog(dialog);
    QTreeWidgetItem* second = dialog.lvwItems->topLevelItem(1);
    const QPointF at = dialog.lvwItems->visualItemRect(second).center();
    QWidget* viewport = dialog.lvwItems->viewport();
    const QPointF global = viewport->mapToGlobal(at);
    for (QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                              QEvent::MouseButtonRelease}) {
        const bool down = type != QEvent::MouseButtonRelease;
        QMouseEvent event(type, at, global, Qt::LeftButton, down ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &event);
    }
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.chosenRow(), 1);
}

}  // namespace
