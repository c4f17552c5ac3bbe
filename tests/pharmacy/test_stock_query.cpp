#include "db/DemoHospital.h"
#include "pharmacy/StockLines.h"
#include "pharmacy/windows/frmQueryStock.h"
#include "platform/DialogParts.h"
#include "platform/FlexGrid.h"
#include "platform/FlexGridOps.h"
#include "platform/OleColor.h"
#include "platform/PrintSurface.h"
#include "platform/VbValue.h"
#include "printing/FrmPrintPre.h"

#include "PharmacyTest.h"
#include "support/GridShown.h"
#include "support/MouseClicks.h"
#include "support/SetConnection.h"
#include "support/ShownModally.h"

#include <QApplication>
#include <QBrush>
#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <functional>
#include <limits>

namespace {

// The fields of the stock server's query.
const QStringList kStockFields = {
    "pham_name", "medicare_class", "pham_spec", "Pham_Unit", "batch_time", "Package_Spec", "Package_Unit",
    "Quantity", "Pack_spec1", "Pack_unit1", "Pack_Spec2", "Pack_Unit2", "Package_Amount", "Purchase_price",
    "trade_price", "Retail_Price", "pr_rate", "firm_ID", "Batch_no", "Expire_date", "location", "supply_Ind",
    "pham_code", "pham_form", "usable_quantity"};

// A stock line as the stock server's query reads it; it expires long after
// today unless told otherwise.
std::vector<QVariant> stockLine(const QString& name, const QString& packageSpec, QVariant quantity,
                                QVariant packageAmount, double purchase, double retail, int supplyInd = 0,
                                QDate expires = QDate(2099, 3, 28))
{
    return {name, "甲", "1g", "支", "202301", packageSpec, "盒", quantity, 1, "支", 1, "盒", packageAmount,
            purchase, purchase, retail, 15, "F001", "B1", QDateTime(expires, QTime()), "A-01",
            supplyInd, "Y0001", "", 0};
}

class StockQueryTest : public PharmacyTest
{
protected:
    // The query of a pharmacy whose stock holds these lines.
    void fill(std::vector<std::vector<QVariant>> rows)
    {
        Database::install(std::make_shared<AnsweringConnection>(store, QStringLiteral("pham_stock_table"),
                                                                Recordset(kStockFields, std::move(rows))));
        setBoxTag(w.TxtPhamDept, QStringLiteral("1199"));
        w.cmdQuery_Click();
        Database::install(store);
        ASSERT_TRUE(ui->shown.empty()) << ui->texts().join('|').toStdString();
    }
    // The grid's texts, row by row, with the colour of each row's name.
    std::vector<QStringList> shownLines() const
    {
        std::vector<QStringList> shown;
        for (int r = 0; r < w.vsDetail->Rows(); ++r) {
            QStringList cells;
            for (int c = 0; c < w.vsDetail->Cols(); ++c)
                cells << w.vsDetail->TextMatrix(r, c);
            cells << w.vsDetail->Cell(7, r, 1).value<QColor>().name();
            shown.push_back(cells);
        }
        return shown;
    }
    // The same pharmacy's lines read out of the server's whole set show
    // as the query showed them as it read them.
    void expectSetShows(const char* storage, const std::vector<QStringList>& queried)
    {
        Database::install(std::make_shared<SetConnection>(store));
        setBoxTag(w.TxtPhamDept, QString::fromLatin1(storage));
        w.cmdQuery_Click();
        Database::install(store);
        ASSERT_TRUE(ui->shown.empty()) << ui->texts().join('|').toStdString();
        const std::vector<QStringList> set = shownLines();
        ASSERT_EQ(set.size(), queried.size());
        for (size_t r = 0; r < set.size(); ++r)
            EXPECT_EQ(set[r], queried[r]) << r;
    }
    frmQueryStock w;
};

TEST_F(StockQueryTest, LinesShowPackagesPackagePricesAndAddUpStockValues)
{
    fill({stockLine("头孢", "1g*10支", 250, 10, 0.4, 0.5)});
    ASSERT_EQ(w.vsDetail->Rows(), 2);
    EXPECT_EQ(w.vsDetail->TextMatrix(1, 14), "25");
    EXPECT_EQ(w.vsDetail->displayText(1, 14), "25.00");
    EXPECT_EQ(w.vsDetail->displayText(1, 17), "5.0000");
    EXPECT_EQ(w.vsDetail->displayText(1, 15), "4.0000");
    EXPECT_EQ(w.vsDetail->TextMatrix(1, 18), "15%");
    EXPECT_EQ(w.vsDetail->TextMatrix(1, 19), "国药控股医药有限公司");
    EXPECT_EQ(w.vsDetail->TextMatrix(1, 21), "2099-03-28");
    EXPECT_EQ(w.vsDetail->TextMatrix(1, 24), "100");
    EXPECT_EQ(w.LblRetailTotal->text(), "零售金额合计: 125.00");
    EXPECT_EQ(w.LblPurchaseTotal->text(), "进价金额合计 100.00");
}

TEST_F(StockQueryTest, NameShowsOnceAPackageSizeWhereItChangesAndShortSupplyIsRed)
{
    fill({stockLine("青霉素", "80万U*10支", 10, 10, 1, 1), stockLine("青霉素", "80万U*10支", 10, 10, 1, 1),
          stockLine("青霉素", "160万U*10支", 10, 10, 1, 1, 1), stockLine("青霉素", "160万U*10支", 10, 10, 1, 1),
          stockLine("头孢", "160万U*10支", 10, 10, 1, 1)});
    const QStringList names = {"青霉素", "", "", "", "头孢"};
    const QStringList sizes = {"80万U*10支", "", "160万U*10支", "", "160万U*10支"};
    for (int row = 1; row <= 5; ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(w.vsDetail->TextMatrix(row, 1), names[row - 1]);
        EXPECT_EQ(w.vsDetail->TextMatrix(row, 6), sizes[row - 1]);
        const QColor expected = row == 3 ? QColor(255, 0, 0) : QColor(0, 0, 0);
        for (int col : {1, 5, 14, 22})
            EXPECT_EQ(w.vsDetail->Cell(7, row, col).value<QColor>(), expected) << col;
    }
}

// A drug past its expiry day stands out: its line red, its expiry day bold.
// One that expires today may still be handed out.
TEST_F(StockQueryTest, ExpiredDrugsAreRedWithTheirExpiryBold)
{
    const QDate today = QDate::currentDate();
    fill({stockLine("头孢", "1g*10支", 10, 10, 1, 1, 0, today.addDays(-1)),
          stockLine("青霉素", "1g*10支", 10, 10, 1, 1, 0, today),
          stockLine("阿莫西林", "1g*10支", 10, 10, 1, 1, 0, today.addYears(1))});
    const struct
    {
        int row;
        QColor colour;
        bool bold;
    } lines[] = {{1, QColor(255, 0, 0), true}, {2, QColor(0, 0, 0), false}, {3, QColor(0, 0, 0), false}};
    for (const auto& l : lines) {
        SCOPED_TRACE(l.row);
        for (int col : {1, 5, 21})
            EXPECT_EQ(w.vsDetail->Cell(7, l.row, col).value<QColor>(), l.colour) << col;
        EXPECT_EQ(w.vsDetail->Cell(flexcpFontBold, l.row, 21).toBool(), l.bold);
    }
}

// A workstation with its 西药房 set opens on that pharmacy, the drug box
// taking what the nurse types; one without asks for the pharmacy first.
TEST_F(StockQueryTest, OpensOnTheWorkstationsPharmacy)
{
    for (const bool set : {true, false}) {
        SCOPED_TRACE(set);
        gSysParam.WestCode = set ? Demo::WestPharmacy : QString();
        gSysParam.WestName = set ? QStringLiteral("西药房") : QString();
        frmQueryStock opened;
        opened.show();
        opened.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&opened));
        EXPECT_EQ(opened.TxtPhamDept->text(), gSysParam.WestName);
        EXPECT_EQ(boxTag(opened.TxtPhamDept), gSysParam.WestCode);
        EXPECT_EQ(QApplication::focusWidget(), set ? opened.txtPhamName : opened.TxtPhamDept);
    }
}

// A line without a value or without a package amount still shows, with the
// lines after it: the list never ends at a gap in the stock data.
TEST_F(StockQueryTest, NullFieldsAndAZeroPackageAmountDoNotEndTheList)
{
    std::vector<QVariant> gap = stockLine("维生素C片", "0.1g*100片", QVariant(), 0, 0.02, 0.02);
    gap[1] = QVariant();
    fill({gap, stockLine("头孢", "1g*10支", 250, 10, 0.4, 0.5)});
    ASSERT_EQ(w.vsDetail->Rows(), 3);
    EXPECT_EQ(w.vsDetail->TextMatrix(1, 2), "");
    EXPECT_EQ(w.vsDetail->TextMatrix(1, 14), "0");
    EXPECT_EQ(w.vsDetail->TextMatrix(2, 14), "25");
    EXPECT_EQ(w.LblRetailTotal->text(), "零售金额合计: 125.00");
}

// The texts of quantities, package amounts, rates and expiry days are made
// once for each value: lines that repeat one value, and lines whose values
// differ only in their type, each show their own.
TEST_F(StockQueryTest, RepeatedAndDifferentNumbersEachShowTheirOwnText)
{
    // The smallest number above 0 and the whole number 1 share their 64 bits.
    const double smallest = std::numeric_limits<double>::denorm_min();
    struct Case
    {
        QVariant quantity;
        QVariant packageAmount;
        QVariant rate;
        QDate expire;
        const char* quantityText;
        const char* packagesText;
        const char* rateText;
        const char* expireText;
    };
    const Case cases[] = {
        {2.0, qlonglong(4), 15.0, QDate(2026, 3, 28), "2", "0.5", "15%", "2026-03-28"},
        {2.0, qlonglong(4), 15.0, QDate(2026, 3, 28), "2", "0.5", "15%", "2026-03-28"},
        {smallest, qlonglong(2), 12.5, QDate(2027, 1, 2), "4.94065645841247E-324", "0", "12.5%", "2027-01-02"},
        {qlonglong(1), qlonglong(2), 12.5, QDate(2027, 1, 2), "1", "0.5", "12.5%", "2027-01-02"},
        {2.5, qlonglong(2), 15.0, QDate(2026, 3, 28), "2.5", "1.25", "15%", "2026-03-28"},
        {qlonglong(2), 2.0, 15.0, QDate(2027, 1, 2), "2", "1", "15%", "2027-01-02"},
        // Whole numbers of either sign and of many digits.
        {-3.0, qlonglong(-1), 15.0, QDate(2027, 1, 2), "-3", "3", "15%", "2027-01-02"},
        {-0.0, qlonglong(1), 15.0, QDate(2027, 1, 2), "0", "0", "15%", "2027-01-02"},
        {123456789012345.0, qlonglong(1), 15.0, QDate(2027, 1, 2), "123456789012345", "123456789012345", "15%",
         "2027-01-02"},
    };
    std::vector<std::vector<QVariant>> rows;
    for (const Case& c : cases) {
        std::vector<QVariant> line = stockLine("头孢", "1g*10支", c.quantity, c.packageAmount, 1, 1);
        line[16] = c.rate;
        line[19] = QDateTime(c.expire, QTime(8, 0));
        rows.push_back(line);
    }
    fill(std::move(rows));
    ASSERT_EQ(w.vsDetail->Rows(), int(std::size(cases)) + 1);
    for (int row = 1; row <= int(std::size(cases)); ++row) {
        SCOPED_TRACE(row);
        const Case& c = cases[row - 1];
        EXPECT_EQ(w.vsDetail->TextMatrix(row, 8), c.quantityText);
        EXPECT_EQ(w.vsDetail->TextMatrix(row, 13), CStr(c.packageAmount));
        EXPECT_EQ(w.vsDetail->TextMatrix(row, 14), c.packagesText);
        EXPECT_EQ(w.vsDetail->TextMatrix(row, 18), c.rateText);
        EXPECT_EQ(w.vsDetail->TextMatrix(row, 21), c.expireText);
    }
}

TEST_F(StockQueryTest, EmptyResultLeavesTheHeadingsAndZeroTotals)
{
    fill({});
    EXPECT_EQ(w.vsDetail->Rows(), 1);
    EXPECT_EQ(w.LblRetailTotal->text(), "零售金额合计: 0.00");
    EXPECT_EQ(w.LblPurchaseTotal->text(), "进价金额合计 0.00");
}

TEST_F(StockQueryTest, PharmacyByInputCodeThenQueryListsItsStock)
{
    w.show();
    enterIntoBox(w.TxtPhamDept, "xyf");
    EXPECT_EQ(w.TxtPhamDept->text(), "西药房");
    EXPECT_EQ(boxTag(w.TxtPhamDept), "1101");
    w.cmdQuery_Click();
    const qint64 lines = scalar("select count(*) from phamstorenew.pham_stock_table where storage = '1101'").toLongLong();
    EXPECT_EQ(w.vsDetail->Rows(), lines + 1);
    EXPECT_TRUE(ui->shown.empty()) << ui->texts().join('|').toStdString();
    EXPECT_NE(w.LblRetailTotal->text(), "零售金额合计: 0.00");
}

// The query makes its lines as the server reads them; they are the lines
// the server's set of the same query gives, cell for cell, with the same
// colours and totals. A line with a count that cannot be read is still
// listed, and told.
TEST_F(StockQueryTest, QueryShowsTheLinesOfTheServersSetAndALineThatCannotBeReadIsStillListed)
{
    // A drug missing from the drug dictionary, in short supply, without a
    // package amount: the fields the set gives for a gap.
    store->execute("insert into phamstorenew.pham_stock_table (storage, pham_code, pham_spec, package_spec, firm_id,"
                   " batch_no, quantity, retail_price, purchase_price, supply_ind, expire_date)"
                   " values ('1101', 'ZZ999', '1g', '1g*10', 'F001', 'B9', 12.5, 3.2, 2.4, 1, '2027-05-01 00:00:00')");
    setBoxTag(w.TxtPhamDept, "1101");
    w.cmdQuery_Click();
    ASSERT_TRUE(ui->shown.empty()) << ui->texts().join('|').toStdString();
    const std::vector<QStringList> queried = shownLines();
    const QString retail = w.LblRetailTotal->text();
    const QString purchase = w.LblPurchaseTotal->text();
    ASSERT_GT(queried.size(), 3u);

    expectSetShows("1101", queried);
    EXPECT_EQ(w.LblRetailTotal->text(), retail);
    EXPECT_EQ(w.LblPurchaseTotal->text(), purchase);

    // A count the server reads as a whole number but the store holds as a
    // text, on the last line: every line is listed, the count blank and
    // told, the totals (which do not take the count) as before.
    store->execute("update phamstorenew.pham_stock_table set usable_quantity = 'many' where rowid ="
                   " (select stk.rowid from phamstorenew.pham_stock_table stk left join phamstorenew.pham_basic_info inf"
                   " on stk.pham_code = inf.pham_code and stk.pham_spec = inf.pham_spec where stk.storage = '1101'"
                   " order by inf.pham_name desc, stk.pham_code desc, stk.pham_spec desc, stk.package_spec desc,"
                   " stk.batch_time desc, stk.batch_no desc, stk.firm_id desc limit 1)");
    w.cmdQuery_Click();
    EXPECT_FALSE(ui->shown.empty());
    EXPECT_EQ(w.vsDetail->Rows(), int(queried.size()));
    EXPECT_EQ(w.LblRetailTotal->text(), retail);
}

// The texts of the lines show as the server's set reads them, whatever
// their bytes: two-, three- and four-byte characters, a leading byte-order
// mark, malformed sequences and Null. A drug's name and package size show
// where their texts change, and not where only their bytes do (Null
// beside an empty text, two malformed sequences read alike, a text beside
// itself after a byte-order mark). Expiry days
// show as the set's date-times do, stored with a time or without; none
// shows where the stock holds none (Null, the date zero).
TEST_F(StockQueryTest, StoredTextsShowAsTheSetReadsThemAndRepeatsByTheirText)
{
    struct Line
    {
        const char* code;         // pham_code; the lines in the order the query lists them
        const char* name;         // pham_name: an SQL expression; nullptr: no such drug
        const char* packageSpec;  // an SQL expression
        const char* texts;        // the line's other texts: an SQL expression
        const char* expire;       // an SQL expression
        const char* nameShown;
        const char* packageSpecShown;
        const char* expireShown;
    };
    const Line lines[] = {
        {"T0", nullptr, "'ab'", "'x'", "null", "", "ab", ""},
        {"T0", nullptr, "char(65279) + 'ab'", "'y'", "'1899-12-30 00:00:00'", "", "", ""},
        {"T1", nullptr, "'10'", "'ABCDEFGHIJKLMNOPQRST-0123456789'", "'1899-12-30 08:30:00'", "", "10", ""},
        {"T1", nullptr, "'10'", "'床位费（单人间）'", "'2027-05-01'", "", "", "2027-05-01"},
        {"T2", "''", "''", "'𝄞乐谱😀'", "'2027-05-01 08:30:00'", "", "", "2027-05-01"},
        {"T3", "'头孢𠀀'", "cast(X'C0AF' as text)", "cast(X'EDA080' as text)", "'2027-05-01 23:59:59'", "头孢𠀀",
         "\xC0\xAF", "2027-05-01"},
        {"T3", "'头孢𠀀'", "'𠀀*10'", "null", "'2028-02-29 00:00:00'", "", "𠀀*10", "2028-02-29"},
        {"T3", "'头孢𠀀'", "'𠀀*10'", "123", "'1753-01-01 00:00:00'", "", "", "1753-01-01"},
        {"T4", "cast(X'E4B8FE' as text)", "'1g*10支'", "cast(X'61FF62E4B8' as text)", "'1900-01-01'",
         "\xE4\xB8\xFE", "1g*10支", ""},
        {"T5", "cast(X'E4B8FF' as text)", "'1g*10支'", "char(65279) + 'ab'", "'2027-05-01 00:00:00'", "", "",
         "2027-05-01"},
    };
    int batch = 0;
    QString drug;
    for (const Line& l : lines) {
        const QString texts = QString::fromUtf8(l.texts);
        const QString code = QString::fromLatin1(l.code);
        if (l.name && code != drug)
            store->execute(QStringLiteral("insert into phamstorenew.pham_basic_info (pham_code, pham_spec, pham_name,"
                                          " medicare_class, pham_unit) values (?, '1g', %1, %2, %2)")
                               .arg(QString::fromUtf8(l.name), texts),
                           {code});
        drug = code;
        store->execute(QStringLiteral("insert into phamstorenew.pham_stock_table (storage, pham_code, pham_spec,"
                                      " package_spec, firm_id, batch_no, batch_time, package_unit, pack_unit1,"
                                      " pack_unit2, location, expire_date, quantity, package_amount, retail_price,"
                                      " purchase_price) values ('1199', ?, '1g', %1, 'F001', ?, %2, %2, %2, %2, %2,"
                                      " %3, 10, 5, 1, 1)")
                           .arg(QString::fromUtf8(l.packageSpec), texts, QString::fromUtf8(l.expire)),
                       {code, QStringLiteral("B%1").arg(++batch)});
    }
    setBoxTag(w.TxtPhamDept, "1199");
    w.cmdQuery_Click();
    ASSERT_TRUE(ui->shown.empty()) << ui->texts().join('|').toStdString();
    const std::vector<QStringList> queried = shownLines();
    ASSERT_EQ(queried.size(), std::size(lines) + 1);
    for (size_t i = 0; i < std::size(lines); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(queried[i + 1][1], QString::fromUtf8(lines[i].nameShown));
        EXPECT_EQ(queried[i + 1][6], QString::fromUtf8(lines[i].packageSpecShown));
        EXPECT_EQ(queried[i + 1][21], QString::fromUtf8(lines[i].expireShown));
    }
    EXPECT_EQ(queried[8][22], "123");
    EXPECT_EQ(queried[10][22], QString::fromUtf8("\xEF\xBB\xBF" "ab"));

    expectSetShows("1199", queried);
}

// Each price column shows its own price by the package, the purchase, trade
// and retail prices told apart; the expiry day shows, or nothing where the
// stock holds none (Null, the date zero at any time of day), never a day of
// 1899 that would make the drug look long expired. The query's lines and
// the server's set show alike.
TEST_F(StockQueryTest, PriceColumnsAndTheExpiryDayOfALine)
{
    struct Case
    {
        const char* expire;  // an SQL expression
        const char* shown;
    };
    const Case cases[] = {{"'2027-05-01 00:00:00'", "2027-05-01"},
                          {"'2027-05-01 08:30:00'", "2027-05-01"},
                          {"null", ""},
                          {"'1899-12-30 00:00:00'", ""},
                          {"'1899-12-30 12:00:00'", ""}};
    setBoxTag(w.TxtPhamDept, "1199");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expire);
        store->execute("delete from phamstorenew.pham_stock_table where storage = '1199'");
        store->execute(QStringLiteral("insert into phamstorenew.pham_stock_table (storage, pham_code, pham_spec,"
                                      " package_spec, firm_id, batch_no, quantity, package_amount, purchase_price,"
                                      " trade_price, retail_price, expire_date)"
                                      " values ('1199', 'N0', '1g', '1g*10', 'F001', 'B1', 250, 10, 0.4, 0.45, 0.5, %1)")
                           .arg(QString::fromLatin1(c.expire)));
        w.cmdQuery_Click();
        ASSERT_TRUE(ui->shown.empty()) << ui->texts().join('|').toStdString();
        ASSERT_EQ(w.vsDetail->Rows(), 2);
        EXPECT_EQ(w.vsDetail->displayText(1, 15), "4.0000");
        EXPECT_EQ(w.vsDetail->TextMatrix(1, 16), "4.5");  // a hidden column, unformatted
        EXPECT_EQ(w.vsDetail->displayText(1, 17), "5.0000");
        EXPECT_EQ(w.vsDetail->TextMatrix(1, 21), QString::fromLatin1(c.shown));
        expectSetShows("1199", shownLines());
    }
}

// The numbers of the lines show as the server's set reads them, whatever
// they hold: whole numbers of either sign and of many digits, fractions,
// the smallest number above 0, -0, numbers too large for plain digits,
// numbers held as texts and Null, in the pack sizes and the rate, and
// those within money's range in the quantity and the package amount, with
// the packages, products and totals made of them.
TEST_F(StockQueryTest, StoredNumbersShowAsTheSetReadsThem)
{
    const char* const numbers[] = {
        "0", "1", "-3", "2.5", "-0.0", "0.1", "1e-320", "123456789012345", "1e15", "-1e15", "12345678901234567890",
        "1.5e300", "'7'", "'2.25'", "null", "1e-5",
    };
    // Quantities are money in the products: within its range.
    const char* const quantities[] = {"0", "1", "-3", "2.5", "-0.0", "0.1", "1e-320", "123456789012", "'7'",
                                      "'2.25'", "null", "1e-5", "3"};
    const char* const wholes[] = {"4", "0", "-1", "null", "'6'", "1000000", "3", "2"};
    const int n = int(std::size(numbers));
    for (int i = 0; i < n; ++i) {
        auto number = [&](int column) { return QString::fromLatin1(numbers[(i + column) % n]); };
        store->execute(QStringLiteral("insert into phamstorenew.pham_stock_table (storage, pham_code, pham_spec,"
                                      " package_spec, firm_id, batch_no, quantity, pack_spec1, pack_spec2, pr_rate,"
                                      " package_amount, retail_price, purchase_price, trade_price)"
                                      " values ('1199', 'N0', '1g', '1g*10', 'F001', ?, %1, %2, %3, %4, %5,"
                                      " 1.25, 0.3333, 2)")
                           .arg(QString::fromLatin1(quantities[i % std::size(quantities)]), number(3), number(6),
                                number(9),
                                QString::fromLatin1(wholes[i % std::size(wholes)])),
                       {QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0'))});
    }
    setBoxTag(w.TxtPhamDept, "1199");
    w.cmdQuery_Click();
    ASSERT_TRUE(ui->shown.empty()) << ui->texts().join('|').toStdString();
    const std::vector<QStringList> queried = shownLines();
    ASSERT_EQ(queried.size(), size_t(n) + 1);
    const QString retail = w.LblRetailTotal->text();
    const QString purchase = w.LblPurchaseTotal->text();

    expectSetShows("1199", queried);
    if (HasFatalFailure())
        return;
    EXPECT_EQ(w.LblRetailTotal->text(), retail);
    EXPECT_EQ(w.LblPurchaseTotal->text(), purchase);
    // The texts themselves, for a few: the set's reading is no check of
    // itself. The lines come in the order of their batches.
    EXPECT_EQ(queried[1][8], "0");
    EXPECT_EQ(queried[4][8], "2.5");
    EXPECT_EQ(queried[5][8], "0");
    EXPECT_EQ(queried[8][8], "123456789012");
    EXPECT_EQ(queried[1][13], "4");
    EXPECT_EQ(queried[3][13], "-1");
}

// Each line shows its maker's id and name as the server's set reads them,
// whatever the id's bytes: the makers of the catalog, ids it lacks, an
// empty id and a number, a leading byte-order mark, a four-byte character,
// malformed sequences (two of which read alike), and more makers than a
// query usually meets, the first ones coming again after them.
TEST_F(StockQueryTest, MakersShowAsTheSetReadsThem)
{
    store->execute("insert into phamstorenew.pham_supplier_catalog (supplier_id, supplier) values"
                   " ('𝄞F', '乐谱药业'), ('F119', '第十九药业')");
    LoadPhamSuppliers();
    std::vector<QString> firms = {"'F001'", "'F002'", "''", "123", "char(65279) + 'F002'", "'𝄞F'",
                                  "cast(X'C0AF' as text)", "cast(X'C0AE' as text)", "'F001'", "'F404'"};
    for (int i = 100; i < 120; ++i)
        firms.push_back(QStringLiteral("'F%1'").arg(i));
    for (const char* again : {"'F002'", "'F119'", "cast(X'C0AF' as text)", "'𝄞F'", "123", "'F001'"})
        firms.push_back(QString::fromUtf8(again));
    for (size_t i = 0; i < firms.size(); ++i)
        store->execute(QStringLiteral("insert into phamstorenew.pham_stock_table (storage, pham_code, pham_spec,"
                                      " package_spec, firm_id, batch_no, quantity, package_amount, retail_price,"
                                      " purchase_price) values ('1199', 'N0', '1g', '1g*10', %1, ?, 10, 5, 1, 1)")
                           .arg(firms[i]),
                       {QStringLiteral("B%1").arg(i, 2, 10, QLatin1Char('0'))});
    setBoxTag(w.TxtPhamDept, "1199");
    w.cmdQuery_Click();
    ASSERT_TRUE(ui->shown.empty()) << ui->texts().join('|').toStdString();
    const std::vector<QStringList> queried = shownLines();
    ASSERT_EQ(queried.size(), firms.size() + 1);

    expectSetShows("1199", queried);
    if (HasFatalFailure())
        return;
    // Name and id, for a few: the set's reading is no check of itself.
    const struct
    {
        size_t line;
        const char* name;
        const char* id;
    } shown[] = {{1, "国药控股医药有限公司", "F001"}, {2, "华润医药商业有限公司", "F002"}, {3, "", ""},
                 {4, "", "123"}, {6, "乐谱药业", "𝄞F"}, {10, "", "F404"},
                 {30, "第十九药业", "F119"}, {31, "华润医药商业有限公司", "F002"}, {32, "第十九药业", "F119"},
                 {34, "乐谱药业", "𝄞F"}, {36, "国药控股医药有限公司", "F001"}};
    for (const auto& c : shown) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(queried[c.line][19], QString::fromUtf8(c.name));
        EXPECT_EQ(queried[c.line][23], QString::fromUtf8(c.id));
    }
    EXPECT_EQ(queried[7][23], queried[8][23]);
}

TEST_F(StockQueryTest, RefusalsOfThePharmacyBoxAndTheQuery)
{
    w.show();
    enterIntoBox(w.TxtPhamDept, "nosuch");
    EXPECT_EQ(w.TxtPhamDept->text(), "");
    EXPECT_EQ(ui->lastText(), "无此科室，请重新输入! ");
    ui->clear();

    w.cmdQuery_Click();
    EXPECT_EQ(ui->lastText(), "请输入药房名!");
    EXPECT_EQ(w.vsDetail->Rows(), 10);
}

TEST_F(StockQueryTest, DrugBoxFillsTheSizesAndClearingForgetsTheDrug)
{
    w.show();
    EXPECT_TRUE(enterIntoBox(w.txtPhamName, "qms"));
    EXPECT_EQ(w.txtPhamName->text(), "青霉素");
    EXPECT_EQ(boxTag(w.txtPhamName), "Y0001");
    EXPECT_EQ(w.cobPhamSpec->count(), 3);
    EXPECT_EQ(w.cobPhamSpec->currentIndex(), 0);

    w.cmdClear_Click();
    EXPECT_EQ(boxTag(w.txtPhamName), "");
    EXPECT_EQ(w.cobPhamSpec->count(), 0);
    // The same name typed again is looked up again, not taken for "all drugs".
    enterIntoBox(w.txtPhamName, "青霉素");
    EXPECT_EQ(boxTag(w.txtPhamName), "Y0001");

    EXPECT_FALSE(enterIntoBox(w.txtPhamName, "nosuchdrug"));
    EXPECT_EQ(w.txtPhamName->text(), "");
    EXPECT_EQ(boxTag(w.txtPhamName), "");
}

TEST_F(StockQueryTest, ReportShowsTheGridUnderThePharmacysHeading)
{
    w.cmdClear_Click();
    bool opened = false;
    {
        ShownModally<FrmPrintPre> none([&](FrmPrintPre*) { opened = true; });
        w.cmdPrint_Click();
        QCoreApplication::processEvents();
    }
    EXPECT_FALSE(opened);

    w.show();
    enterIntoBox(w.TxtPhamDept, "ZYF");
    w.cmdQuery_Click();
    QStringList texts;
    QString header;
    ShownModally<FrmPrintPre> preview([&](FrmPrintPre* p) {
        header = p->vsPrint().Header();
        for (const PrintPage& page : p->vsPrint().pages())
            texts << page.texts();
    });
    w.cmdPrint_Click();
    EXPECT_TRUE(preview.shown);
    EXPECT_EQ(header, "|中药房库存药品统计情况\r\n");
    EXPECT_TRUE(texts.contains("复方丹参滴丸")) << texts.join('|').toStdString();
    EXPECT_TRUE(texts.contains("板蓝根颗粒")) << texts.join('|').toStdString();
    EXPECT_EQ(texts.filter("打印：").size(), 1);
    // The heading row takes its colour back once the report is closed.
    EXPECT_EQ(w.vsDetail->Cell(6, 0, 1).value<QColor>(), toQColor(0x8000000F));
}

// A query writes its lines over the rows the grid shows from whatever it
// showed before, its merged names and package sizes taken off and made
// again: the grid must then read and look exactly as a window that never
// showed anything shows the same query, down to what the view is handed
// for each cell and the cells it merges.
TEST_F(StockQueryTest, AQueryOverAnotherShowsAsAFirstQuery)
{
    // A drug of three lines (its name merged over them, one package size
    // over two), one of them in short supply.
    store->execute("update phamstorenew.pham_stock_table set supply_ind = 1 where storage = '1101'"
                   " and batch_no = 'B230415'");
    auto shown = [](frmQueryStock& window) {
        FlexGrid& g = *window.vsDetail;
        // The merges as the event loop makes them after a fill.
        QCoreApplication::processEvents();
        g.refreshMerges();
        return shownGridRows(g) << window.LblRetailTotal->text() << window.LblPurchaseTotal->text();
    };
    auto query = [](frmQueryStock& window, const char* drug) {
        setBoxTag(window.txtPhamName, QString::fromLatin1(drug));
        window.cmdQuery_Click();
        QCoreApplication::processEvents();
    };
    struct Case {
        const char* what;
        std::function<void(frmQueryStock&)> before;  // what the window showed before the query
        const char* drug;                            // the query compared: a drug's code, or every drug
    };
    const Case cases[] = {
        {"the same query again", [&](frmQueryStock& x) { query(x, ""); }, ""},
        {"every drug over one drug's lines", [&](frmQueryStock& x) { query(x, "Y0001"); }, ""},
        {"one drug's lines over every drug", [&](frmQueryStock& x) { query(x, ""); }, "Y0001"},
        {"every drug over nothing found", [&](frmQueryStock& x) { query(x, "Y9999"); }, ""},
        {"nothing found over every drug", [&](frmQueryStock& x) { query(x, ""); }, "Y9999"},
        {"over lines coloured, bold, hidden, taller and marked",
         [&](frmQueryStock& x) {
             query(x, "");
             FlexGrid& g = *x.vsDetail;
             g.setCellBackColor(1, 0, 2, 10, QColor(255, 255, 128));
             g.setCellForeColor(2, 0, 4, StockLines::Cols - 1, Qt::blue);
             g.setCellFontBold(3, 1, 3, 6, true);
             g.setRowHidden(2, true);
             g.setRowHeight(3, 600);
             g.setRowStatus(4, 7);
         },
         ""},
        {"with a line of the list picked",
         [&](frmQueryStock& x) {
             query(x, "");
             x.vsDetail->Select(3, 2);
         },
         "Y0001"},
        {"over the lines of a set", [&](frmQueryStock& x) {
             Database::install(std::make_shared<SetConnection>(store));
             query(x, "Y0003");
             Database::install(store);
         },
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList again;
        {
            frmQueryStock x;
            x.show();
            x.TxtPhamDept->setText(QStringLiteral("西药房"));
            setBoxTag(x.TxtPhamDept, QStringLiteral("1101"));
            c.before(x);
            shown(x);  // its merges made
            query(x, c.drug);
            again = shown(x);
        }
        frmQueryStock fresh;
        fresh.show();
        fresh.TxtPhamDept->setText(QStringLiteral("西药房"));
        setBoxTag(fresh.TxtPhamDept, QStringLiteral("1101"));
        query(fresh, c.drug);
        const QStringList first = shown(fresh);
        ASSERT_GT(first.size(), 3);
        // A drug's lines still merge its name and package size.
        EXPECT_EQ(fresh.vsDetail->MergeCells(), flexMergeFree);
        for (qsizetype i = 0; i < std::max(first.size(), again.size()); ++i)
            ASSERT_EQ((i < again.size() ? again[i] : QString()).toStdString(),
                      (i < first.size() ? first[i] : QString()).toStdString())
                << i;
    }
    EXPECT_TRUE(ui->shown.empty()) << ui->texts().join('|').toStdString();
}

} // namespace

// A stock line whose stored figure cannot be read (a quantity that is no
// number, a price past the money's range, a worth past it): the pharmacy's
// lines are listed with that figure blank and left out of the totals, and
// one box names the pharmacy, the table and the field.
TEST_F(StockQueryTest, AFigureThatCannotBeReadIsBlankLeftOutOfTheTotalsAndTold)
{
    const struct
    {
        const char* readable;  // the line as the totals count it without the figure
        const char* spoiled;
        const char* told;
    } cases[] = {
        {"quantity = 0, retail_price = 1", "quantity = 'x'",
         "phamstorenew.pham_stock_table.quantity：“x”（类型不匹配）"},
        {"quantity = 1, retail_price = 0", "retail_price = 1e16",
         "phamstorenew.pham_stock_table.retail_price：“10000000000000000”（溢出）"},
        {"quantity = 2, retail_price = 0", "retail_price = 5e14",
         "phamstorenew.pham_stock_table.retail_price：“500000000000000 × 2”（溢出）"},
    };
    const QString line = QStringLiteral(" where rowid = (select min(rowid) from phamstorenew.pham_stock_table"
                                        " where storage = '1101')");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spoiled);
        setBoxTag(w.TxtPhamDept, "1101");
        store->execute(QStringLiteral("update phamstorenew.pham_stock_table set ") + QString::fromUtf8(c.readable)
                       + line);
        w.cmdQuery_Click();
        ASSERT_TRUE(ui->shown.empty()) << ui->texts().join('|').toStdString();
        const int rows = w.vsDetail->Rows();
        const QString retail = w.LblRetailTotal->text();
        const QString purchase = w.LblPurchaseTotal->text();
        ASSERT_GT(rows, 2);

        store->execute(QStringLiteral("update phamstorenew.pham_stock_table set ") + QString::fromUtf8(c.spoiled)
                       + line);
        w.cmdClear_Click();
        w.cmdQuery_Click();
        ASSERT_EQ(ui->shown.size(), 1u) << ui->texts().join('|').toStdString();
        const QString& text = ui->shown[0].text;
        EXPECT_TRUE(text.startsWith(QStringLiteral("药房"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("(1101)的库存"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.told))) << text.toStdString();
        EXPECT_EQ(w.vsDetail->Rows(), rows);
        EXPECT_EQ(w.LblRetailTotal->text(), retail);
        EXPECT_EQ(w.LblPurchaseTotal->text(), purchase);
        ui->clear();
    }
}
