#include "platform/TextCollation.h"

#include <gtest/gtest.h>

namespace {

// Field names are looked up by their folded form: a folding that differs
// from Qt's anywhere would lose a field spelled in another case, or find
// one that is not there.
TEST(CaseFolded, FoldsAsQtDoes)
{
    const char* const texts[] = {
        "",
        "item_code",
        "Item_Code",
        "ITEM_CODE",
        "Class_On_Inp_Rcpt2",
        "@[]^_`{}",         // the marks beside the capitals in ASCII
        "病区Ward_Code",    // a capital after a character beyond ASCII
        "Ward_Code病区",    // and before one
        "ΣΊΣΥΦΟΣ",          // Greek capitals and a final sigma
        "Ａｂｃ",           // full-width letters
        "ǅungla",           // a title-case letter
        "Straße",
    };
    for (const char* text : texts) {
        const QString s = QString::fromUtf8(text);
        SCOPED_TRACE(text);
        EXPECT_EQ(caseFolded(s), s.toCaseFolded());
    }
    EXPECT_TRUE(caseFolded(QString()).isNull());
}

}  // namespace
