#include "orders/WardNotice.h"

#include "core/ErrorReporter.h"
#include "platform/AppError.h"
#include "platform/CodePage.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QUdpSocket>

#include <atomic>

namespace {

std::atomic<bool> g_denyLocalBind{false};
std::atomic<bool> g_fallbackLogged{false};

// Error numbers as the hospital's socket layer reports them, so that the log
// reads as it did on the ward's old workstations.
constexpr qint32 ErrAddressInUse = 10048;
constexpr qint32 ErrHostNotFound = 11001;
constexpr qint32 ErrSocket = 10050;

[[noreturn]] void raise(qint32 number, const QString& description)
{
    throw AppError(number, programTitle(), description);
}

QHostAddress resolve(const QString& host)
{
    QHostAddress address;
    if (address.setAddress(host))
        return address;
    const QHostInfo info = QHostInfo::fromName(host);
    // IPv4 first: the ward's listeners have always been reached over it.
    for (const QHostAddress& a : info.addresses())
        if (a.protocol() == QAbstractSocket::IPv4Protocol)
            return a;
    if (!info.addresses().isEmpty())
        return info.addresses().first();
    raise(ErrHostNotFound, QStringLiteral("找不到病区接收主机 %1").arg(host));
}

bool bindsNoticePort(WardNotice::Kind kind)
{
    return kind == WardNotice::Kind::NewOrders || kind == WardNotice::Kind::CancelledOrder;
}

}  // namespace

WardNotice::WardNotice() : WardNotice(Ports{}) {}

WardNotice::WardNotice(Ports ports) : ports_(ports) {}

WardNotice::~WardNotice() = default;

QString WardNotice::text(Kind kind, const QString& bed, const QString& orderText)
{
    const QString head = QStringLiteral("【") + bed + QStringLiteral("】床");
    switch (kind) {
    case Kind::NewOrders:
        return head + QStringLiteral("有新医嘱提交!");
    case Kind::CancelledOrder:
        return head + QStringLiteral("有作废医嘱提交!");
    case Kind::StopOrder:
        return head + QStringLiteral("停(") + orderText + QStringLiteral(")医嘱提交!");
    case Kind::StopAll:
        return head + QStringLiteral("停所有的医嘱!");
    }
    return QString();
}

void WardNotice::send(const QString& host, Kind kind, const QString& bed, const QString& orderText)
{
    const QString target = host.trimmed();
    if (target.isEmpty())
        return;

    if (socket_ && socket_->state() != QAbstractSocket::UnconnectedState)
        socket_->close();
    if (!socket_)
        socket_ = std::make_unique<QUdpSocket>();

    const QHostAddress address = resolve(target);
    const QHostAddress any = address.protocol() == QAbstractSocket::IPv6Protocol
                                 ? QHostAddress(QHostAddress::AnyIPv6)
                                 : QHostAddress(QHostAddress::AnyIPv4);
    if (bindsNoticePort(kind)) {
        // Not shared: a listener that checks the source port must not get a
        // notice from another program that holds the port as well.
        const bool bound =
            !g_denyLocalBind && socket_->bind(any, ports_.local, QAbstractSocket::DontShareAddress);
        const bool denied = g_denyLocalBind || socket_->error() == QAbstractSocket::SocketAccessError;
        if (!bound && denied) {
            // A nurse's account may not bind a port below 1024; the notice
            // still reaches listeners that do not check where it came from.
            if (!g_fallbackLogged.exchange(true))
                WriteLog(QStringLiteral("病区通知: 无权使用本地端口%1, 改由系统分配的端口发送"
                                        " (需要时可为程序设置 cap_net_bind_service)")
                             .arg(ports_.local));
            socket_->close();
            if (!socket_->bind(any, 0))
                raise(ErrSocket, QStringLiteral("病区通知发送失败: %1").arg(socket_->errorString()));
        } else if (!bound) {
            if (socket_->error() == QAbstractSocket::AddressInUseError)
                raise(ErrAddressInUse, QStringLiteral("本地端口%1已被占用, 病区通知未能发送").arg(ports_.local));
            raise(ErrSocket, QStringLiteral("病区通知发送失败: %1").arg(socket_->errorString()));
        }
    }

    const QByteArray payload = toAnsi(text(kind, bed, orderText));
    if (socket_->writeDatagram(payload, address, ports_.remote) != payload.size())
        raise(ErrSocket, QStringLiteral("病区通知发送失败: %1").arg(socket_->errorString()));
}

namespace WardNoticeTestHooks {
void denyLocalBind(bool deny) { g_denyLocalBind = deny; }
void resetFallbackLog() { g_fallbackLogged = false; }
}  // namespace WardNoticeTestHooks
