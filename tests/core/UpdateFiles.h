#pragma once

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

// The files the self-update tests lay out and read back: the running and the
// new program, their times, and what the stand-in copy program wrote down.
namespace update_files {

// Written whole; readable by all and written by the owner only, whatever the
// umask, as the update's trust rules want its files.
inline void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    ASSERT_TRUE(f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                 | QFileDevice::ReadOther));
}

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
