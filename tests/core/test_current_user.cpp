/*
 * Tests LoadCurrentUser against the demo store and hasRight. The command line's operator name,
 * trimmed, fills gUser and gUserInfo with that user's name and rights, and an unknown or empty
 * name leaves them empty. TearDown clears the shared records before the store fixture's own
 * teardown.
 */
#include "core/CurrentUser.h"
#include "core/SharedRecords.h"
#include "support/DemoStoreTest.h"

namespace {

class CurrentUserTest : public DemoStoreTest
{
protected:
    void TearDown() override
    {
        resetSharedRecords();
        DemoStoreTest::TearDown();
    }
};

TEST_F(CurrentUserTest, OperatorOfTheCommandLineBecomesTheUser)
{
    struct Case {
        QString operatorName;
        QString dept;
        QString expectedName;
        QString expectedRights;
    };
    // A blank-padded name is still found, even with no department given, and gets rights "HF".
    const std::vector<Case> cases = {
        {Demo::OperatorName, Demo::Dept1, Demo::OperatorName, QStringLiteral("HF")},
        {QStringLiteral(" ") + Demo::OperatorName + QStringLiteral(" "), QString(), Demo::OperatorName,
         QStringLiteral("HF")},
        {QStringLiteral("无此人"), Demo::Dept1, QString(), QString()},
        {QString(), Demo::Dept1, QString(), QString()},
    };
    for (const Case& c : cases) {
        // A stale name shows that each load overwrites the user, even when nobody is found.
        gUser.UserName = QStringLiteral("stale");
        LoadCurrentUser(c.operatorName, c.dept);
        EXPECT_EQ(gUser.UserName, c.expectedName) << c.operatorName.toStdString();
        EXPECT_EQ(gUser.Rights, c.expectedRights) << c.operatorName.toStdString();
        EXPECT_EQ(gUserInfo.UserName, c.expectedName);
    }
}

// A right is granted only when its exact letter, in the same case, appears anywhere in
// gUser.Rights.
TEST_F(CurrentUserTest, ARightIsItsLetterInTheUsersRightsCaseAndAll)
{
    struct Case {
        const char* rights;
        char letter;
        bool granted;
    };
    const Case cases[] = {
        {"HF", 'H', true}, {"HF", 'F', true},  {"hf", 'H', false}, {"F", 'H', false},
        {"", 'H', false},  {"xHy", 'H', true}, {"H", 'h', false},
    };
    for (const Case& c : cases) {
        gUser.Rights = QString::fromLatin1(c.rights);
        EXPECT_EQ(hasRight(QLatin1Char(c.letter)), c.granted) << c.rights << " " << c.letter;
    }
    // The rights are those of the user the command line named.
    LoadCurrentUser(Demo::OperatorName, Demo::Dept1);
    EXPECT_TRUE(hasRight(QLatin1Char('H')));
    LoadCurrentUser(QStringLiteral("无此人"), Demo::Dept1);
    EXPECT_FALSE(hasRight(QLatin1Char('H')));
}

} // namespace
