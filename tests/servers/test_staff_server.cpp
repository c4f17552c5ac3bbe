#include "support/DemoStoreTest.h"
#include "support/Utf8.h"

#include "servers/StaffS.h"

// Demo staff: 张建国 ZJG, 李明 LM (医生, 0301), 王芳 WF, 赵强 ZQ (医生, 0302),
// 钱勇 QY (医生), 周敏 ZM, 刘娟 LJ, 陈静 CJ, 杨丽 YL (护士), 吴刚 WG (药师),
// 李检 LJ (技师).
// The staff dictionary's lookup by input code, which the doctor box uses.
TEST_F(DemoStoreTest, StaffFindByInputcodeMatchesTheCodesBeginningExactOnesFirst)
{
    const struct {
        const char* typed;
        const char* names;  // in the order returned
    } cases[] = {
        {"ZJG", "张建国"},
        {"zjg ", "张建国"},
        {"L", "李明|李检|刘娟"},
        {"LJ", "李检|刘娟"},
        {"Z", "张建国|赵强|周敏"},
        {"ZQ", "赵强"},
        {"", ""},
        {"%", ""},
        {"Q_", ""},
    };
    for (const auto& c : cases) {
        Recordset rs = StaffS().FindByInputcode(u8(c.typed));
        QStringList names;
        for (; !rs.Eof(); rs.MoveNext()) {
            names << rs.Fields("Name").Text();
            for (const char* field : {"input_Code", "Job", "Dept_Code", "emp_no"})
                EXPECT_TRUE(rs.HasField(QLatin1String(field))) << c.typed << field;
        }
        EXPECT_EQ(names.join(u'|'), u8(c.names)) << c.typed;
    }
}
