#pragma once

#include "core/SharedRecords.h"
#include "db/Connection.h"
#include "db/Schema.h"
#include "db/SqliteConnection.h"
#include "insurance/InsuranceAudit.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "platform/SettingsStore.h"
#include "platform/UiServices.h"
#include "servers/CreateObject.h"
#include "support/BuildPaths.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <sys/stat.h>

// A store with the schema and only the rows a test puts in, a program folder
// of its own holding a copy of the stand-in insurance library (the default
// library path), the stand-in's fixture folder, the operator of the launch
// record and a clock that gives the times the test lists.
class InsuranceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        ensureServersRegistered();
        ServerTestHooks::reset();
        store = SqliteConnection::openInMemory();
        Schema::create(*store);
        Database::install(store);
        setProgramFolderForTests(folder.path());
        setSettingsFolderForTests(folder.filePath(QStringLiteral("config")));
        QDir(folder.path()).mkpath(QStringLiteral("calls"));
        qputenv("QUORVANE_STANDIN_DIR", QFile::encodeName(callsFolder()));
        ASSERT_TRUE(installLibrary(defaultLibrary(), 0755));

        saved = gLaunch;
        gLaunch.Operator = QStringLiteral("张护士");
        gLaunch.DeptCode = QStringLiteral("0301 ");
        gLaunch.DeptName = QStringLiteral("内科一");
        gLaunch.EmpNo = QStringLiteral("N0005");
        savedSwitch = gInsuranceAudit;
        gInsuranceAudit = true;
        gAuditMainXml.clear();
        gAuditDiagXml.clear();
        setAuditClockForTests([this] {
            const QDateTime at = times.empty() ? lastTime : times.front();
            if (!times.empty())
                times.pop_front();
            lastTime = at;
            return at;
        });
    }

    void TearDown() override
    {
        setAuditClockForTests({});
        gAuditMainXml.clear();
        gAuditDiagXml.clear();
        gLaunch = saved;
        gInsuranceAudit = savedSwitch;
        qunsetenv("QUORVANE_STANDIN_DIR");
        setSettingsFolderForTests(QString());
        setProgramFolderForTests(QString());
        Database::install(nullptr);
        ServerTestHooks::reset();
    }

    QString callsFolder() const { return folder.filePath(QStringLiteral("calls")); }
    QString defaultLibrary() const { return folder.filePath(QStringLiteral("libquorvane.so")); }

    // A copy of the stand-in library at path with the given mode.
    static bool installLibrary(const QString& path, mode_t mode)
    {
        QFile::remove(path);
        return QFile::copy(QString::fromUtf8(BuildPaths::quorvaneStandIn), path)
               && ::chmod(QFile::encodeName(path).constData(), mode) == 0;
    }

    // The stand-in's answer to call n (0: to every call without its own),
    // the text written in GBK unless raw bytes are given.
    void answer(int result, const QString& text, int call = 0) { answerBytes(result, toAnsi(text), call); }
    void answerBytes(int result, const QByteArray& bytes, int call = 0)
    {
        const QString name = call ? QStringLiteral("answer.%1").arg(call) : QStringLiteral("answer");
        QFile file(QDir(callsFolder()).filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::number(result) + '\n' + bytes);
    }

    // The bytes of the stand-in's call n; empty when there was no such call.
    QByteArray request(int call) const
    {
        QFile file(QDir(callsFolder()).filePath(QStringLiteral("request.%1").arg(call)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    int callCount() const
    {
        int n = 0;
        while (QFile::exists(QDir(callsFolder()).filePath(QStringLiteral("request.%1").arg(n + 1))))
            ++n;
        return n;
    }

    void exec(const QString& sql, const QVariantList& params = {}) { store->execute(sql, params); }

    QTemporaryDir folder;
    std::shared_ptr<SqliteConnection> store;
    UiRecorder ui;
    std::deque<QDateTime> times{QDateTime(QDate(2024, 3, 7), QTime(9, 5, 3))};
    QDateTime lastTime;
    LaunchInfo saved;
    bool savedSwitch = false;
};
