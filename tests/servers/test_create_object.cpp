/*
 * Checks the name-based object factory and its helpers. CreateObject finds a registered class by
 * name, ignoring case and surrounding spaces, and returns null for anything else. CreateObjectAs
 * also checks that the object is of the class asked for. A test hook can block one name until
 * reset, raiseNotCreatable builds the error callers see, and TextArray2D keeps one-based bounds
 * that throw error 9 outside them.
 */
#include "servers/CreateObject.h"
#include "servers/OrdersAssistant.h"
#include "servers/OrdersRule.h"
#include "servers/SQLExcute.h"
#include "servers/TextArray2D.h"

#include <gtest/gtest.h>

namespace {

class CreateObjectTest : public ::testing::Test
{
protected:
    // The not-creatable hook is shared state. Resetting it after every test keeps a blocked name
    // from failing later tests, even when a test stops early.
    void TearDown() override { ServerTestHooks::reset(); }
};

TEST_F(CreateObjectTest, NamesCompareWithoutCase)
{
    // Every spelling asked for must create the class and report the registered spelling, so progId
    // follows the registration, not the text asked.
    const struct { const char* asked; const char* registered; } cases[] = {
        {"Tarvello.SQLExcute", "Tarvello.SQLExcute"},
        {"tarvello.sqlexcute", "Tarvello.SQLExcute"},
        {"TARVELLO.SQLEXCUTE", "Tarvello.SQLExcute"},
        {" Tarvello.SQLExcute ", "Tarvello.SQLExcute"},
        {"quillan.ordersassistant", "Quillan.OrdersAssistant"},
        {"Quillan.OrdersRule", "Quillan.OrdersRule"},
    };
    for (const auto& c : cases) {
        auto object = CreateObject(QString::fromUtf8(c.asked));
        ASSERT_NE(object, nullptr) << c.asked;
        EXPECT_EQ(object->progId(), QString::fromUtf8(c.registered)) << c.asked;
    }
}

TEST_F(CreateObjectTest, UnknownNamesGiveNothing)
{
    // An empty name, a class name without its prefix and a name with an extra part all give null
    // rather than a partial match.
    for (const char* name : {"Tarvello.NoSuchClass", "", "SQLExcute", "Tarvello.SQLExcute.x"})
        EXPECT_EQ(CreateObject(QString::fromUtf8(name)), nullptr) << name;
}

TEST_F(CreateObjectTest, NotCreatableHookBlocksOnlyThatClassUntilReset)
{
    // The hook's name also compares without case. Blocking it stops plain and typed creation of
    // that class only.
    ServerTestHooks::setNotCreatable(QStringLiteral("quillan.ORDERSASSISTANT"), true);
    EXPECT_EQ(CreateObject(QStringLiteral("Quillan.OrdersAssistant")), nullptr);
    EXPECT_EQ(CreateObjectAs<OrdersAssistant>(QStringLiteral("Quillan.OrdersAssistant")), nullptr);
    EXPECT_NE(CreateObject(QStringLiteral("Quillan.OrdersRule")), nullptr);

    ServerTestHooks::setNotCreatable(QStringLiteral("Quillan.OrdersAssistant"), false);
    EXPECT_NE(CreateObject(QStringLiteral("Quillan.OrdersAssistant")), nullptr);

    ServerTestHooks::setNotCreatable(QStringLiteral("Quillan.OrdersAssistant"), true);
    ServerTestHooks::reset();
    EXPECT_NE(CreateObject(QStringLiteral("Quillan.OrdersAssistant")), nullptr);
}

TEST_F(CreateObjectTest, TypedCreationChecksTheClass)
{
    EXPECT_NE(CreateObjectAs<SQLExcute>(QStringLiteral("tarvello.sqlexcute")), nullptr);
    // A known name of the wrong class gives null rather than an object of the wrong type, and an
    // unknown name gives null too.
    EXPECT_EQ(CreateObjectAs<OrdersRule>(QStringLiteral("Tarvello.SQLExcute")), nullptr);
    EXPECT_EQ(CreateObjectAs<SQLExcute>(QStringLiteral("Tarvello.Nothing")), nullptr);
}

TEST_F(CreateObjectTest, NotCreatableErrorCarriesTheCallersTexts)
{
    // An empty source becomes Nuvarel. An empty procedure drops both the procedure and its
    // following space from the text.
    const struct { const char* procedure; const char* source; const char* wantSource; const char* wantText; } cases[] = {
        {"Money_stop", "", "Nuvarel", "Money_stop 不能创建对象Quillan.OrdersAssistant"},
        {"Money_stop", "Common", "Common", "Money_stop 不能创建对象Quillan.OrdersAssistant"},
        {"", "病人明细费用查询", "病人明细费用查询", "不能创建对象Quillan.OrdersAssistant"},
    };
    for (const auto& c : cases) {
        try {
            raiseNotCreatable(QString::fromUtf8(c.procedure), QStringLiteral("Quillan.OrdersAssistant"),
                              QString::fromUtf8(c.source));
            FAIL() << "no error raised";
        } catch (const AppError& e) {
            EXPECT_EQ(e.Number, -1);
            EXPECT_EQ(e.Source, QString::fromUtf8(c.wantSource));
            EXPECT_EQ(e.Description, QString::fromUtf8(c.wantText));
        }
    }
}

TEST(TextArray2DTest, OneBasedBoundsAndGrowingLines)
{
    TextArray2D none;
    EXPECT_FALSE(none.isAllocated());
    // An array never allocated reports 0 as its upper bound.
    EXPECT_EQ(none.ubound(2), 0);

    TextArray2D a(8, 2);
    a(1, 1) = QStringLiteral("A");
    a(8, 2) = QStringLiteral("12.5");
    // resizeLast grows only the second dimension and keeps what was stored; the new cells read as
    // empty strings.
    a.resizeLast(3);
    EXPECT_EQ(a(1, 1), QStringLiteral("A"));
    EXPECT_EQ(a(8, 2), QStringLiteral("12.5"));
    EXPECT_EQ(a(8, 3), QString());
    EXPECT_EQ(a.ubound(1), 8);
    EXPECT_EQ(a.ubound(2), 3);

    // Zero in either index, or one past either upper bound, must throw error 9.
    const std::pair<int, int> outside[] = {{0, 1}, {1, 0}, {9, 1}, {1, 4}};
    for (auto [i, j] : outside) {
        try {
            (void)a(i, j);
            FAIL() << i << "," << j;
        } catch (const AppError& e) {
            EXPECT_EQ(e.Number, 9);
        }
    }
    EXPECT_THROW((void)none(1, 1), AppError);
}

}  // namespace
