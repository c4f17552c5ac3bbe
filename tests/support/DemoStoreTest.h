#pragma once

#include "db/Connection.h"
#include "db/DemoHospital.h"
#include "db/Schema.h"
#include "db/SqliteConnection.h"
#include "servers/CreateObject.h"

#include <QDateTime>
#include <QStringList>
#include <gtest/gtest.h>

// A fresh embedded store with the schema and the demo hospital, installed as
// the connection the servers use, for each test.
class DemoStoreTest : public ::testing::Test
{
protected:
    // The demo's dates hang off this moment, so they stay the same every run.
    static QDateTime demoNow() { return QDateTime(QDate(2024, 3, 5), QTime(10, 0)); }

    void SetUp() override
    {
        ensureServersRegistered();
        ServerTestHooks::reset();
        store = SqliteConnection::openInMemory();
        Schema::create(*store);
        buildDemoHospital(*store, demoNow());
        Database::install(store);
    }

    void TearDown() override
    {
        Database::install(nullptr);
        ServerTestHooks::reset();
    }

    // One value of the first row of a query on the store itself.
    QVariant scalar(const QString& sql, const QVariantList& params = {})
    {
        Recordset rs = store->execute(sql, params);
        return rs.Eof() ? QVariant() : rs.Fields(0).Value();
    }

    // Every order and charge line of the store: what a refused call or
    // action must leave as it found it.
    QStringList storedOrders()
    {
        QStringList rows;
        for (const char* table : {"ordadm.orders", "ordadm.order_costs"}) {
            Recordset rs = store->execute(QStringLiteral("select * from ") + QLatin1String(table)
                                          + QStringLiteral(" order by 1, 2, 3, 4, 5"));
            for (; !rs.Eof(); rs.MoveNext()) {
                QStringList cells;
                for (int i = 0; i < rs.FieldCount(); ++i)
                    cells << rs.Fields(i).Value().toString();
                rows << cells.join(QLatin1Char('|'));
            }
        }
        return rows;
    }

    // The patient's orders of visit 1 (those numbered below 1000) stored
    // again under numbers `shift` higher: a long stay made of the demo's.
    void copyOrders(const QString& patient, int shift)
    {
        const Recordset shape = store->execute(QStringLiteral("select * from ordadm.orders where 1 = 0"));
        QStringList names, copied;
        for (int i = 0; i < shape.FieldCount(); ++i) {
            const QString name = shape.FieldName(i);
            names << name;
            copied << (name.compare(QLatin1String("order_no"), Qt::CaseInsensitive) == 0
                           ? QStringLiteral("order_no + ?") : name);
        }
        store->execute(QStringLiteral("insert into ordadm.orders (") + names.join(QStringLiteral(", ")) +
                           QStringLiteral(") select ") + copied.join(QStringLiteral(", ")) +
                           QStringLiteral(" from ordadm.orders where patient_id = ? and visit_id = 1 and order_no < 1000"),
                       {shift, patient});
    }

    std::shared_ptr<SqliteConnection> store;
};
