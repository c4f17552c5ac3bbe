#include "orders/WardNotice.h"

#include "core/ErrorReporter.h"
#include "platform/AppPaths.h"
#include "platform/CodePage.h"
#include "support/Utf8.h"

#include <QFile>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <gtest/gtest.h>

#include <optional>
#include <unistd.h>

namespace {

const QString Loopback = QStringLiteral("127.0.0.1");

// A port nobody holds at the moment: taken from the system and let go again.
quint16 freePort()
{
    QUdpSocket probe;
    EXPECT_TRUE(probe.bind(QHostAddress(Loopback), 0));
    return probe.localPort();
}

// The ward's listener program: a real UDP socket on the loopback address.
class Listener
{
public:
    Listener() { EXPECT_TRUE(socket.bind(QHostAddress(Loopback), 0)); }
    quint16 port() const { return socket.localPort(); }

    // The next datagram, waiting for it as long as the system may need.
    std::optional<QNetworkDatagram> next()
    {
        if (!socket.hasPendingDatagrams() && !socket.waitForReadyRead(10000))
            return std::nullopt;
        return socket.receiveDatagram();
    }

private:
    QUdpSocket socket;
};

class WardNoticeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setProgramFolderForTests(programDir.path());
        WardNoticeTestHooks::resetFallbackLog();
    }
    void TearDown() override
    {
        WardNoticeTestHooks::denyLocalBind(false);
        WardNoticeTestHooks::resetFallbackLog();
        setProgramFolderForTests(QString());
    }

    QString logText() const
    {
        QFile f(logFilePath());
        return f.open(QIODevice::ReadOnly) ? fromAnsi(f.readAll()) : QString();
    }

    QTemporaryDir programDir;
    Listener listener;
    const quint16 local = freePort();
    WardNotice notice{WardNotice::Ports{listener.port(), local}};
};

using Kind = WardNotice::Kind;

// The exact datagrams (GBK bytes, nothing before or after) and the port each
// notice comes from.
TEST_F(WardNoticeTest, EachNoticeIsOneGbkDatagramFromItsPort)
{
    const struct {
        const char* what;
        Kind kind;
        const char* bed;
        const char* orderText;
        const char* text;
        const char* gbkHex;
        bool fromNoticePort;
    } cases[] = {
        {"new orders", Kind::NewOrders, "05", "", "【05】床有新医嘱提交!",
         "a1be3035a1bfb4b2d3d0d0c2d2bdd6f6cce1bdbb21", true},
        {"cancelled order, bed with its blank", Kind::CancelledOrder, "12 ", "", "【12 】床有作废医嘱提交!",
         "a1be313220a1bfb4b2d3d0d7f7b7cfd2bdd6f6cce1bdbb21", true},
        {"stop of one order, text with parentheses", Kind::StopOrder, "05", "青霉素(皮试) 80万U",
         "【05】床停(青霉素(皮试) 80万U)医嘱提交!",
         "a1be3035a1bfb4b2cda328c7e0c3b9cbd828c6a4cad429203830cdf25529d2bdd6f6cce1bdbb21", false},
        {"stop of all orders", Kind::StopAll, " 7", "", "【 7】床停所有的医嘱!",
         "a1be2037a1bfb4b2cda3cbf9d3d0b5c4d2bdd6f621", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(WardNotice::text(c.kind, u8(c.bed), u8(c.orderText)), u8(c.text)) << c.what;
        notice.send(Loopback, c.kind, u8(c.bed), u8(c.orderText));
        const std::optional<QNetworkDatagram> got = listener.next();
        ASSERT_TRUE(got) << c.what;
        EXPECT_EQ(got->data().toHex(), QByteArray(c.gbkHex)) << c.what;
        if (c.fromNoticePort)
            EXPECT_EQ(got->senderPort(), int(local)) << c.what;
        else
            EXPECT_NE(got->senderPort(), int(local)) << c.what;
    }
}

// Every notice sets up its own socket and binds the port again.
TEST_F(WardNoticeTest, NoticesInARowEachGoOutFromTheNoticePort)
{
    const Kind kinds[] = {Kind::NewOrders, Kind::StopOrder, Kind::CancelledOrder, Kind::NewOrders};
    for (Kind kind : kinds)
        notice.send(Loopback, kind, QStringLiteral("03"), u8("吸氧"));
    for (Kind kind : kinds) {
        const std::optional<QNetworkDatagram> got = listener.next();
        ASSERT_TRUE(got);
        EXPECT_EQ(fromAnsi(got->data()), WardNotice::text(kind, QStringLiteral("03"), u8("吸氧")));
        EXPECT_EQ(got->senderPort() == int(local), kind != Kind::StopOrder);
    }
}

TEST_F(WardNoticeTest, WithoutAListenerHostNothingIsSentAndNothingSaid)
{
    for (const QString& host : {QString(), QStringLiteral("   ")})
        for (Kind kind : {Kind::NewOrders, Kind::CancelledOrder, Kind::StopOrder, Kind::StopAll})
            EXPECT_NO_THROW(notice.send(host, kind, QStringLiteral("01"), u8("吸氧")));
    // The first datagram the listener gets is the one sent after them.
    notice.send(Loopback, Kind::StopAll, QStringLiteral("02"));
    const std::optional<QNetworkDatagram> got = listener.next();
    ASSERT_TRUE(got);
    EXPECT_EQ(fromAnsi(got->data()), u8("【02】床停所有的医嘱!"));
    EXPECT_TRUE(logText().isEmpty()) << logText().toStdString();
}

// Two order lists on one workstation: each notice lets the port go once it
// is sent, so the other list's notice goes out from it too.
TEST_F(WardNoticeTest, ASecondOrderListGetsThePortRightAfterTheFirstOnesNotice)
{
    WardNotice second{WardNotice::Ports{listener.port(), local}};
    notice.send(Loopback, Kind::NewOrders, QStringLiteral("05"));
    second.send(Loopback, Kind::CancelledOrder, QStringLiteral("06"));
    notice.send(Loopback, Kind::NewOrders, QStringLiteral("07"));
    for (const char* text : {"【05】床有新医嘱提交!", "【06】床有作废医嘱提交!", "【07】床有新医嘱提交!"}) {
        const std::optional<QNetworkDatagram> got = listener.next();
        ASSERT_TRUE(got) << text;
        EXPECT_EQ(fromAnsi(got->data()), u8(text));
        EXPECT_EQ(got->senderPort(), int(local)) << text;
    }
    EXPECT_TRUE(logText().isEmpty()) << logText().toStdString();
}

// Whoever holds the port, the notice still reaches the listener, from a port
// the system picks, and the log says why it came from elsewhere.
TEST_F(WardNoticeTest, ANoticePortHeldByAnotherProgramStillLetsTheNoticeThrough)
{
    QUdpSocket holder;
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, local, QAbstractSocket::ShareAddress));
    const struct {
        Kind kind;
        const char* text;
    } cases[] = {
        {Kind::NewOrders, "【05】床有新医嘱提交!"},
        {Kind::CancelledOrder, "【05】床有作废医嘱提交!"},
        {Kind::StopAll, "【05】床停所有的医嘱!"},
    };
    for (const auto& c : cases) {
        EXPECT_NO_THROW(notice.send(Loopback, c.kind, QStringLiteral("05"))) << c.text;
        const std::optional<QNetworkDatagram> got = listener.next();
        ASSERT_TRUE(got) << c.text;
        EXPECT_EQ(fromAnsi(got->data()), u8(c.text));
        EXPECT_NE(got->senderPort(), int(local)) << c.text;
    }
    const QString log = logText();
    EXPECT_EQ(log.count(QStringLiteral("\r\n")), 2) << log.toStdString();
    EXPECT_EQ(log.count(QString::number(local) + QStringLiteral("已被占用")), 2) << log.toStdString();
    EXPECT_FALSE(holder.hasPendingDatagrams());
}

TEST_F(WardNoticeTest, WithoutThePrivilegeToBindTheNoticeGoesOutFromAnyPortAndTheLogSaysSoOnce)
{
    WardNoticeTestHooks::denyLocalBind(true);
    notice.send(Loopback, Kind::NewOrders, QStringLiteral("05"));
    notice.send(Loopback, Kind::CancelledOrder, QStringLiteral("06"));
    WardNotice another{WardNotice::Ports{listener.port(), local}};
    another.send(Loopback, Kind::NewOrders, QStringLiteral("07"));

    for (const char* text : {"【05】床有新医嘱提交!", "【06】床有作废医嘱提交!", "【07】床有新医嘱提交!"}) {
        const std::optional<QNetworkDatagram> got = listener.next();
        ASSERT_TRUE(got) << text;
        EXPECT_EQ(fromAnsi(got->data()), u8(text));
        EXPECT_NE(got->senderPort(), int(local)) << text;
    }
    const QString log = logText();
    EXPECT_EQ(log.count(QStringLiteral("\r\n")), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(QString::number(local))) << log.toStdString();
}

// The real thing where the tests run without the privilege: port 1002 itself
// is refused by the system, whoever holds it.
TEST_F(WardNoticeTest, WithoutThePrivilegePortTenOhTwoFallsBackForReal)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may bind port 1002";
    WardNotice real{WardNotice::Ports{listener.port(), WardNotice::NoticePort}};
    real.send(Loopback, Kind::NewOrders, QStringLiteral("05"));
    const std::optional<QNetworkDatagram> got = listener.next();
    ASSERT_TRUE(got);
    EXPECT_EQ(fromAnsi(got->data()), u8("【05】床有新医嘱提交!"));
    EXPECT_NE(got->senderPort(), int(WardNotice::NoticePort));
    EXPECT_EQ(logText().count(QStringLiteral("\r\n")), 1) << logText().toStdString();
}

// The listener host as the setting may name it: a host name goes through the
// system's resolver (its IPv4 address first), an IPv6 address gets a socket
// of its own family, bound to the notice port there.
TEST_F(WardNoticeTest, AListenerNamedByHostNameOrIPv6AddressGetsTheNotice)
{
    QUdpSocket v4;
    ASSERT_TRUE(v4.bind(QHostAddress(Loopback), 0));
    QUdpSocket v6;
    const bool haveV6 = v6.bind(QHostAddress(QHostAddress::LocalHostIPv6), 0);
    const struct {
        const char* host;
        QUdpSocket* socket;  // the listener that must get it
    } cases[] = {
        {"localhost", &v4},
        {" localhost ", &v4},
        {"::1", &v6},
    };
    for (const auto& c : cases) {
        if (c.socket == &v6 && !haveV6)
            continue;  // no IPv6 loopback where the tests run
        QUdpSocket& socket = *c.socket;
        WardNotice toHost{WardNotice::Ports{socket.localPort(), local}};
        toHost.send(QString::fromUtf8(c.host), Kind::NewOrders, QStringLiteral("05"));
        ASSERT_TRUE(socket.hasPendingDatagrams() || socket.waitForReadyRead(10000)) << c.host;
        const QNetworkDatagram got = socket.receiveDatagram();
        EXPECT_EQ(fromAnsi(got.data()), u8("【05】床有新医嘱提交!")) << c.host;
        EXPECT_EQ(got.senderPort(), int(local)) << c.host;
    }
}

TEST_F(WardNoticeTest, TheProgramsPortsAreTheListenersOwn)
{
    EXPECT_EQ(WardNotice::ListenerPort, 1001);
    EXPECT_EQ(WardNotice::NoticePort, 1002);
    const WardNotice::Ports ports;
    EXPECT_EQ(ports.remote, 1001);
    EXPECT_EQ(ports.local, 1002);
}

}  // namespace
