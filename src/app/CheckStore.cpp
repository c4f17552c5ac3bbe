#include "db/Connection.h"
#include "db/SqliteConnection.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <cstdio>

// nuvarel-checkstore [folder]: checks every database file of the store in the
// folder (by default the one this workstation's settings name) and prints
// "ok" or what is wrong after each file's name. Exit status 0 when every file
// is sound, 1 when one is not, 2 when the folder holds no store.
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
    bool sound = true;
    for (const QString& name : QStringList{QStringLiteral("main")} + SqliteConnection::databaseNames()) {
        const QString path = dir.filePath(name + QStringLiteral(".db"));
        QStringList problems;
        if (!QFileInfo(path).isFile())
            problems << QStringLiteral("缺少此文件");
        else
            problems = SqliteConnection::checkFile(path);
        sound = sound && problems.isEmpty();
        print(QDir::toNativeSeparators(path) + QStringLiteral(": ")
              + (problems.isEmpty() ? QStringLiteral("ok") : problems.join(QStringLiteral("; "))));
    }
    return sound ? 0 : 1;
}
