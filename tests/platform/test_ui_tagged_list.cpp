#include "platform/TaggedList.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

QString u8(const char* text) { return QString::fromUtf8(text); }

// Rows as a window reads them: a name, then its tag in parts.
TaggedRows rowsOf(std::initializer_list<std::pair<const char*, const char*>> rows)
{
    TaggedRows read;
    for (const auto& [name, tag] : rows) {
        read.addRow(name);
        read.bytes().append(tag);
    }
    return read;
}

QStringList shown(const TaggedList& list)
{
    QStringList rows;
    for (int r = 0; r < list.count(); ++r)
        rows << list.text(r) + u'|' + list.tag(r);
    return rows;
}

// Rows added in two reads, one removed from between them: every row keeps
// its own name and tag, as the view shows them and the window reads them.
TEST(TaggedListTest, RowsOfSeveralReadsKeepTheirNamesAndTags)
{
    TaggedList list;
    TaggedRows first = rowsOf({{"静脉输液", "1|0301|JMSY"}, {"", "2||"}, {"换药", ""}});
    EXPECT_EQ(first.name(0), QByteArrayView("静脉输液"));
    EXPECT_EQ(first.tag(2), QByteArrayView(""));
    list.addRows(std::move(first));
    list.addRows(rowsOf({{"测试模板", "90"}, {"入院常规检查", "2|0302|RYCG"}}));
    list.addRows(TaggedRows());
    EXPECT_EQ(shown(list), (QStringList{u8("静脉输液|1|0301|JMSY"), u8("|2||"), u8("换药|"), u8("测试模板|90"),
                                        u8("入院常规检查|2|0302|RYCG")}));
    const QModelIndex at = list.model()->index(3, 0);
    EXPECT_EQ(at.data(Qt::DisplayRole).toString(), u8("测试模板"));
    EXPECT_EQ(at.data(Qt::UserRole).toString(), QStringLiteral("90"));
    EXPECT_EQ(list.model()->columnCount(), 1);
    EXPECT_EQ(list.model()->rowCount(at), 0);

    list.removeRow(2);
    list.removeRow(7);
    EXPECT_EQ(shown(list), (QStringList{u8("静脉输液|1|0301|JMSY"), u8("|2||"), u8("测试模板|90"),
                                        u8("入院常规检查|2|0302|RYCG")}));
    EXPECT_EQ(list.text(4), QString());
    EXPECT_EQ(list.tag(-1), QString());
}

// An edited name is shown and read back; the tag stays; the same name again
// tells the views nothing.
TEST(TaggedListTest, EditingANameKeepsTheTag)
{
    TaggedList list;
    list.addRows(rowsOf({{"静脉输液", "1|0301|JMSY"}, {"换药", "3|0301|HY"}}));
    QSignalSpy changed(list.model(), &QAbstractItemModel::dataChanged);
    const QModelIndex at = list.model()->index(1, 0);
    EXPECT_TRUE(list.model()->flags(at).testFlag(Qt::ItemIsEditable));
    ASSERT_TRUE(list.model()->setData(at, u8("换药二")));
    EXPECT_EQ(changed.count(), 1);
    ASSERT_TRUE(list.model()->setData(at, u8("换药二")));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(list.model()->setData(at, QStringLiteral("x"), Qt::UserRole));
    EXPECT_EQ(shown(list), (QStringList{u8("静脉输液|1|0301|JMSY"), u8("换药二|3|0301|HY")}));
    // A row removed before it moves the edited name with its row.
    list.removeRow(0);
    EXPECT_EQ(shown(list), QStringList{u8("换药二|3|0301|HY")});
}

TEST(TaggedListTest, CurrentRowAndClearing)
{
    TaggedList list;
    EXPECT_EQ(list.currentRow(), -1);
    list.addRows(rowsOf({{"a", "1"}, {"b", "2"}, {"c", "3"}}));
    list.setCurrentRow(1);
    EXPECT_EQ(list.currentRow(), 1);
    list.setCurrentRow(5);
    EXPECT_EQ(list.currentRow(), -1);
    list.setCurrentRow(2);
    list.clear();
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.currentRow(), -1);
    list.addRows(rowsOf({{"d", "4"}}));
    EXPECT_EQ(shown(list), QStringList{QStringLiteral("d|4")});
}

}  // namespace
