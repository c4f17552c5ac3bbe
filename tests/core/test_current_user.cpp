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
    const std::vector<Case> cases = {
        {Demo::OperatorName, Demo::Dept1, Demo::OperatorName, QStringLiteral("HF")},
        {QStringLiteral(" ") + Demo::OperatorName + QStringLiteral(" "), QString(), Demo::OperatorName,
         QStringLiteral("HF")},
        {QStringLiteral("无此人"), Demo::Dept1, QString(), QString()},
        {QString(), Demo::Dept1, QString(), QString()},
    };
    for (const Case& c : cases) {
        gUser.UserName = QStringLiteral("stale");
        LoadCurrentUser(c.operatorName, c.dept);
        EXPECT_EQ(gUser.UserName, c.expectedName) << c.operatorName.toStdString();
        EXPECT_EQ(gUser.Rights, c.expectedRights) << c.operatorName.toStdString();
        EXPECT_EQ(gUserInfo.UserName, c.expectedName);
    }
}

} // namespace
