#include "db/Connection.h"
#include "db/SqliteConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

// nuvarel-checkstore [folder]: checks every database file of the store in the
// folder (by default the one this workstation's settings name) and prints
// "ok" or what is wrong after each file's name. A save cut short (a crash, a
// kill, a power cut while nuvarel committed) is no damage: the check rolls it
// back first, as nuvarel's next start would, and says so. Exit status 0 when
// every file is sound, 1 when one is damaged, 2 when the folder holds no
// store, 3 when a save cut short could not be rolled back (the check may not
// write the file): then the file is not checked.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString folder = args.size() > 1 ? args.at(1) : Database::configuredStoreFolder();
    auto print = [](const QString& line) { std::fputs((line + QLatin1Char('\n')).toLocal8Bit().constData(), stdout); };
    if (folder.isEmpty()) {
        print(QStringLiteral("这个工作站连接的是 ODBC 数据源，没有本地数据库可检查。"));
        return 2;
    }
    const QDir dir(folder);
    if (!QFileInfo(dir.filePath(QStringLiteral("main.db"))).isFile()) {
        print(QStringLiteral("%1 中没有数据库。").arg(QDir::toNativeSeparators(folder)));
        return 2;
    }
    using CutShortSave = SqliteConnection::FileCheck::CutShortSave;
    bool damaged = false;
    bool unchecked = false;
    for (const QString& name : QStringList{QStringLiteral("main")} + SqliteConnection::databaseNames()) {
        const QString path = dir.filePath(name + QStringLiteral(".db"));
        SqliteConnection::FileCheck check;
        if (!QFileInfo(path).isFile())
            check.problems << QStringLiteral("缺少此文件");
        else
            check = SqliteConnection::checkFile(path);
        QString answer;
        if (!check.problems.isEmpty()) {
            damaged = true;
            answer = check.problems.join(QStringLiteral("; "));
        } else if (check.cutShortSave == CutShortSave::NotRolledBack) {
            unchecked = true;
            answer = QStringLiteral("有一次保存中途中断（留下了 %1-journal），须先回滚才能检查，"
                                    "而本检查不能写入此文件或其文件夹（SQLite: %2）。"
                                    "请以使用此数据库的用户启动一次 nuvarel（它会回滚），再检查一次。")
                         .arg(QFileInfo(path).fileName(), check.rollbackError);
        } else {
            answer = QStringLiteral("ok");
        }
        if (check.cutShortSave == CutShortSave::RolledBack)
            answer += QStringLiteral("（一次中途中断的保存已回滚）");
        print(QDir::toNativeSeparators(path) + QStringLiteral(": ") + answer);
    }
    return damaged ? 1 : unchecked ? 3 : 0;
}
