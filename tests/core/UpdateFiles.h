#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

// What the self-update tests set and read back of the files they lay out
// (with writeOwnersFile): the programs' times, and what the stand-in copy
// program wrote down.
namespace update_files {

inline void setTime(const QString& path, const QDateTime& time)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(time, QFileDevice::FileModificationTime));
}

// What the stand-in copy program wrote into kestrup-args.txt in its folder,
// once it has run (waited for up to ten seconds; empty when it never ran).
inline QString copyProgramArgs(const QString& folder)
{
    const QString path = folder + QStringLiteral("/kestrup-args.txt");
    QElapsedTimer timer;
    timer.start();
    while (!QFile::exists(path) && timer.elapsed() < 10000)
        QThread::msleep(20);
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace update_files
