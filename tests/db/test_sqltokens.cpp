#include "db/SqlTokens.h"

#include <gtest/gtest.h>

namespace {

TEST(SqlTokens, TokensJoinBackToTheInput)
{
    const QString sql = QStringLiteral("select [a]]b], \"q\", N'x''y', 1.5e3, ?, a*=b --c\n/* unterminated");
    EXPECT_EQ(SqlTokens::join(SqlTokens::tokenise(sql)), sql);
    EXPECT_EQ(SqlTokens::tokenise(QStringLiteral("[a]]b]"))[0].name(), QStringLiteral("a]b"));
}

} // namespace
