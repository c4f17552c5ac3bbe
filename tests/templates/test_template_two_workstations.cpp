#include "TemplatesSupport.h"

#include "db/SqliteConnection.h"
#include "support/KeyPresses.h"
#include "support/Utf8.h"
#include "support/Workstations.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

#include <QTest>
#include <gtest/gtest.h>

namespace {

const char* const kStoreVariable = "NV_TEMPLATE_WORKSTATION_STORE";

QString renamedTo(int workstation)
{
    return u8("糖尿病护理") + QString::number(workstation);
}

void writeFile(const QString& path, const QString& text = QString())
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text.toUtf8());
}

QString readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("(no file %1)").arg(path);
}

// One workstation's part, run in a process of its own by the test below: it
// opens the ward's templates, begins renaming template 2, waits until the
// other workstation has begun too, then types its own name and saves. What
// it was told, and the name its window shows after, go to a file.
TEST(TemplateWorkstationChild, RenamesTheTemplateItShows)
{
    const QString folder = qEnvironmentVariable(kStoreVariable);
    if (folder.isEmpty())
        GTEST_SKIP() << "run by TemplateTwoWorkstations.BothRenameOneTemplate";
    const int me = workstationIndex();
    ensureServersRegistered();
    Database::install(SqliteConnection::open(folder));
    loadWardWorkstation();
    UiRecorder ui;
    {
        frmMiseList list;
        list.show();
        QApplication::setActiveWindow(&list);
        list.vsMaster->setRow(2);
        list.vsMaster->setRowSel(2);
        list.vsMaster_Click();
        ASSERT_EQ(list.txtName->text(), u8("糖尿病常规"));
        QTest::mouseClick(list.cmdMUpdate, Qt::LeftButton);
        ASSERT_EQ(list.EditState(), u8("编辑"));

        ASSERT_TRUE(meetTheOtherWorkstation(folder, QStringLiteral("renaming")));

        QWidget* typing = QApplication::focusWidget();
        ASSERT_EQ(typing, list.txtName);
        list.txtName->selectAll();
        // QTest types Latin-1 only: each character goes as the key event
        // an input method hands over.
        for (const QChar c : renamedTo(me))
            pressKey(typing, Qt::Key_unknown, QString(c));
        pressKey(typing, Qt::Key_Tab);
        QTest::mouseClick(list.cmdMSave, Qt::LeftButton);
        writeFile(QDir(folder).filePath(QStringLiteral("outcome-%1").arg(me)),
                  ui.texts().join(QLatin1Char('\n')) + QLatin1Char('|') + list.txtName->text());
    }
    Database::install(nullptr);
}

// Two workstations renaming one order template at once: one rename is
// stored; the other is refused with what happened, stores nothing over it,
// and its window shows the name that is stored.
TEST(TemplateTwoWorkstations, BothRenameOneTemplate)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ensureServersRegistered();
    buildSharedDemoStore(dir.path());

    runWorkstations<2>("TemplateWorkstationChild.*", kStoreVariable, dir.path());

    const QString outcomes[] = {readFile(dir.filePath(QStringLiteral("outcome-0"))),
                                readFile(dir.filePath(QStringLiteral("outcome-1")))};
    const int winner = outcomes[0].startsWith(u8("修改成功！|")) ? 0 : 1;
    const QString stored = renamedTo(winner);
    EXPECT_EQ(outcomes[winner], u8("修改成功！|") + stored);
    EXPECT_EQ(outcomes[1 - winner], u8("模板“糖尿病常规”已被其他工作站改名为“%1”，未保存；请重新选择该模板再修改|%1").arg(stored));

    auto store = SqliteConnection::open(dir.path());
    Recordset names = store->execute("select mise_name from ordadm.mise_ord_master where MisOrdTempNo = '2'");
    ASSERT_FALSE(names.Eof());
    EXPECT_EQ(names.Fields(0).Text(), stored);
}

}  // namespace
