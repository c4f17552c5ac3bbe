#include "charges/ChargeTemplateRules.h"

#include "ChargeTemplateStore.h"
#include "platform/AppError.h"
#include "platform/Currency.h"
#include "platform/VbValue.h"
#include "servers/ChargeTemplates.h"
#include "servers/MoneyRange.h"
#include "support/Utf8.h"


namespace {

TEST(TemplateTag, SplitsNumberDepartmentAndAnInputCodeThatMayHoldBars)
{
    struct Case {
        const char* tag;
        bool fails;
        const char* no;
        const char* dept;
        const char* input;
    };
    const Case cases[] = {
        {"12|0301|hlf", false, "12", "0301", "hlf"},
        {"12||", false, "12", "", ""},
        {"12|0301|a|b", false, "12", "0301", "a|b"},
        {"12|0301", true, "12", "?", "?"},   // what was split off stays
        {"12", true, "?", "?", "?"},
    };
    for (const Case& c : cases) {
        QString no = QStringLiteral("?"), dept = QStringLiteral("?"), input = QStringLiteral("?");
        bool failed = false;
        try {
            SplitTemplateTag(no, dept, input, QString::fromUtf8(c.tag));
        } catch (const AppError& e) {
            failed = e.Number == 5;
        }
        EXPECT_EQ(failed, c.fails) << c.tag;
        EXPECT_EQ(no, QString::fromUtf8(c.no)) << c.tag;
        EXPECT_EQ(dept, QString::fromUtf8(c.dept)) << c.tag;
        EXPECT_EQ(input, QString::fromUtf8(c.input)) << c.tag;
    }
    EXPECT_EQ(makeTemplateTag("12", "0301", "hlf"), QStringLiteral("12|0301|hlf"));
    EXPECT_EQ(makeTemplateTag("12", "", "换药"), u8("12||换药"));
}

// The item grids show money with two decimals: no point left alone, no
// cent dropped.
TEST(TemplateMoney, ShownWithTwoDecimals)
{
    const struct {
        qint64 raw;
        const char* shown;
    } cases[] = {
        {0, "0.00"},           {50, "0.01"},       {49, "0.00"},   {5000, "0.50"},
        {35000, "3.50"},       {60000, "6.00"},    {125000, "12.50"}, {999950, "100.00"},
        {12345678901234567, "1234567890123.46"}, {-125000, "-12.50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(templateMoneyText(Currency::fromRaw(c.raw)), QString::fromUtf8(c.shown)) << c.raw;
}

TEST(TemplateItems, OnlyLinesWithAnItemAndAnAmountAboveZeroAreStored)
{
    // class code, code, name, amount, price, as typed into the lines' cells
    const std::vector<QStringList> typed = {
        {"E", "E001", "换药", "3", "12.5"},
        {"E", "E002", "拆线", "0", "8"},
        {"E", "", "", "2", "0"},
        {"C", "C001", "血常规", "", "20"},
        {"C", "C002", "尿常规", "0.5", "abc"},
        // No number as typed: no amount, not 3.
        {"E", "E003", "导尿", "3盒", "5"},
    };
    const int cols[] = {TemplateCol::ClassCode, TemplateCol::Code, TemplateCol::ItemName, TemplateCol::Amount,
                        TemplateCol::Price};
    std::vector<TemplateLine> lines;
    for (const QStringList& texts : typed) {
        TemplateLine& line = lines.emplace_back();
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(takeTemplateLineText(line, cols[i], texts[i]));
    }
    QStringList notStored;
    const TemplateItems items = templateItemsOf(lines, &notStored);
    // Lines that name an item and were left out are told, by their grid
    // row, with the reason; the blank line 3 is no item.
    EXPECT_EQ(notStored, (QStringList{u8("第2行 拆线: 数量不大于0"), u8("第4行 血常规: 数量不大于0"),
                                      u8("第6行 导尿: 数量不大于0")}));
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].itemCode, QStringLiteral("E001"));
    EXPECT_FLOAT_EQ(items[0].amount, 3.0f);
    EXPECT_EQ(items[0].price, Currency::fromString(QStringLiteral("12.5")));
    EXPECT_EQ(items[1].itemCode, QStringLiteral("C002"));
    EXPECT_EQ(items[1].price, Currency());
}

// A line's price is shown with the four places the price list keeps, and
// a typed price is read as every charge grid reads one (readTypedPrice):
// kept to those places, or, where the reader refuses it, the line's price
// left as it was.
TEST(TemplateLines, APriceIsShownAndTakenWithThePriceListsPlaces)
{
    const Currency cent = Currency::fromString(QStringLiteral("0.01"));
    const struct {
        QString typed;
        const char* shown;
    } cases[] = {
        {"2.975", "2.9750"},
        {"1234.5678", "1234.5678"},
        {"12.5", "12.5000"},
        {"0", "0.0000"},
        {"", "0.0000"},
        {"12.34565", "12.3456"},
        {moneyLimit().toString(), "200000000000.0000"},
        // Refused: the line keeps its 20.
        {(moneyLimit() + cent).toString(), "20.0000"},
        {"1e20", "20.0000"},
        {"-5", "20.0000"},
        {"3元", "20.0000"},
        {"abc", "20.0000"},
    };
    for (const auto& c : cases) {
        TemplateLine line;
        line.price = Currency(20);
        ASSERT_TRUE(takeTemplateLineText(line, TemplateCol::Price, c.typed));
        EXPECT_EQ(templateLineText(line, TemplateCol::Price).toStdString(), c.shown) << c.typed.toStdString();
    }
}

// An amount is the number a typed quantity is read as: "2.0" is the 2 a
// line read holds; one refused leaves the line's, none is blank.
TEST(TemplateLines, AnAmountIsTheNumberTyped)
{
    const struct {
        const char* typed;
        std::optional<double> amount;
    } cases[] = {
        {"2.0", 2}, {"2e0", 2}, {" 0.5 ", 0.5}, {"-1", -1}, {"", std::nullopt},
        {"abc", 7}, {"1,000", 7}, {"1234567890123", 7},
    };
    for (const auto& c : cases) {
        TemplateLine line;
        line.amount = 7;
        ASSERT_TRUE(takeTemplateLineText(line, TemplateCol::Amount, u8(c.typed)));
        EXPECT_EQ(line.amount, c.amount) << c.typed;
    }
}

class TemplateServers : public ChargeTemplateStore
{
protected:
    static TemplateItems twoItems()
    {
        TemplateItem a{"E", "E001", u8("换药"), "", u8("次"), "0301", Currency::fromString("12.5"), 3.0f};
        TemplateItem b{"C", "C001", u8("血常规"), "/", u8("次"), "", Currency::fromString("3.3"), 1.0f};
        return {a, b};
    }
    QString wardOf(const QString& no)
    {
        return scalar(QStringLiteral("select ward_code from hiscomm.templet_master where templeno = ?"), {no})
            .toString();
    }
};

TEST_F(TemplateServers, NewTemplatesTakeTheNextNumberAndAWard)
{
    struct Case {
        const char* dept;
        const char* ward;       // given by the caller
        const char* listedIn;
    };
    const Case cases[] = {
        {"0301", "0300", "0300"},
        {"0301", "", "0300"},   // the department's ward
        {"0300", "", "0300"},   // a ward as the making department
        {"", "0300", "0300"},
    };
    int next = 91;
    for (const Case& c : cases) {
        TempleRules rules;
        const QString no = rules.Add("", u8("换药"), c.dept, "HY", twoItems(), c.ward);
        EXPECT_EQ(no, QString::number(next++)) << c.dept << "/" << c.ward;
        EXPECT_EQ(wardOf(no), QString::fromLatin1(c.listedIn)) << c.dept << "/" << c.ward;
    }
    EXPECT_EQ(storedItems("91"), (QStringList{u8("E|E001|换药|3|12.5|0301"), u8("C|C001|血常规|1|3.3|")}));
    TempletMaster master;
    Recordset listed = master.FindRByDept("0300");
    EXPECT_EQ(listed.RecordCount(), 7);
}

TEST_F(TemplateServers, AnExistingTemplateIsReplacedWholeAndKeepsItsWard)
{
    TempleRules rules;
    EXPECT_EQ(rules.Add("90", u8("新名"), "0302", "XM", {twoItems()[1]}, "9999"), QStringLiteral("90"));
    EXPECT_EQ(storedItems("90"), QStringList{u8("C|C001|血常规|1|3.3|")});
    EXPECT_EQ(wardOf("90"), QStringLiteral("0300"));
    EXPECT_TRUE(storedTemplates().contains(u8("90|新名")));
    // Trailing blanks of a number do not count.
    TempletDetail detail;
    EXPECT_EQ(detail.FindR("90  ").RecordCount(), 1);
}

TEST_F(TemplateServers, NothingIsStoredWhenASaveFails)
{
    TempleRules rules;
    // A template deleted at another workstation is not brought back.
    EXPECT_THROW(rules.Add("77", u8("换药"), "0301", "HY", twoItems()), AppError);
    EXPECT_EQ(storedTemplates().size(), 3);

    // Items that cannot be written take the new header with them.
    store->execute(QStringLiteral("drop table hiscomm.templet_detail"));
    EXPECT_THROW(rules.Add("", u8("换药"), "0301", "HY", twoItems()), AppError);
    EXPECT_EQ(storedTemplates().size(), 3);
}

// A price past the money the accounts keep is refused before anything is
// written, the template kept as it was.
TEST_F(TemplateServers, APricePastTheMoneyRangeIsNotStored)
{
    TempleRules rules;
    TemplateItems items = twoItems();
    items[1].price = moneyLimit() + Currency::fromString(QStringLiteral("0.01"));
    const QStringList before = storedItems("90");
    try {
        rules.Add("90", u8("新名"), "0302", "XM", items);
        ADD_FAILURE() << "stored";
    } catch (const AppError& e) {
        EXPECT_TRUE(e.Description.contains(u8("第2项的单价将为"))) << e.Description.toStdString();
    }
    EXPECT_EQ(storedItems("90"), before);
    EXPECT_EQ(storedTemplates().size(), 3);
    items[1].price = moneyLimit();
    EXPECT_EQ(rules.Add("90", u8("新名"), "0302", "XM", items), QStringLiteral("90"));
}

TEST_F(TemplateServers, DeleteRemovesTheTemplateWithItsItems)
{
    TempleRules rules;
    rules.Delete("90");
    EXPECT_EQ(storedTemplates().size(), 2);
    EXPECT_TRUE(storedItems("90").isEmpty());
    EXPECT_FALSE(storedItems("1").isEmpty());
}

}  // namespace
