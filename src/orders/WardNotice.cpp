#include "orders/WardNotice.h"

#include "core/ErrorReporter.h"
#include "platform/AppError.h"
#include "platform/CodePage.h"
#include "platform/ScopedFd.h"

#include <QUrl>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_denyLocalBind{false};
std::atomic<bool> g_fallbackLogged{false};

// Error numbers as the hospital's socket layer reports them, so that the log
// reads as it did on the ward's old workstations.
constexpr qint32 ErrHostNotFound = 11001;
constexpr qint32 ErrSocket = 10050;

[[noreturn]] void raise(qint32 number, const QString& description)
{
    throw AppError(number, programTitle(), description);
}

[[noreturn]] void raiseSendFailed(int error)
{
    raise(ErrSocket, QStringLiteral("病区通知发送失败: %1").arg(qt_error_string(error)));
}

// A listener's address and port, or the wildcard address of a family.
struct SocketAddress {
    sockaddr_storage address{};
    socklen_t length = 0;

    int family() const { return address.ss_family; }
    const sockaddr* get() const { return reinterpret_cast<const sockaddr*>(&address); }

    void setPort(quint16 port)
    {
        if (family() == AF_INET6)
            reinterpret_cast<sockaddr_in6*>(&address)->sin6_port = htons(port);
        else
            reinterpret_cast<sockaddr_in*>(&address)->sin_port = htons(port);
    }

    static SocketAddress any(int family, quint16 port)
    {
        SocketAddress a;
        a.address.ss_family = sa_family_t(family);
        if (family == AF_INET6) {
            reinterpret_cast<sockaddr_in6*>(&a.address)->sin6_addr = in6addr_any;
            a.length = sizeof(sockaddr_in6);
        } else {
            reinterpret_cast<sockaddr_in*>(&a.address)->sin_addr.s_addr = htonl(INADDR_ANY);
            a.length = sizeof(sockaddr_in);
        }
        a.setPort(port);
        return a;
    }
};

// The addresses getaddrinfo gives for name, IPv4 first: the ward's listeners
// have always been reached over it. Empty when there are none.
std::optional<SocketAddress> lookUp(const QByteArray& name, int flags)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    if (name.isEmpty() || ::getaddrinfo(name.constData(), nullptr, &hints, &found) != 0)
        return std::nullopt;
    const addrinfo* chosen = nullptr;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        if (a->ai_family != AF_INET && a->ai_family != AF_INET6)
            continue;
        if (!chosen || (a->ai_family == AF_INET && chosen->ai_family != AF_INET))
            chosen = a;
    }
    std::optional<SocketAddress> out;
    if (chosen && chosen->ai_addrlen <= sizeof(sockaddr_storage)) {
        out.emplace();
        std::memcpy(&out->address, chosen->ai_addr, chosen->ai_addrlen);
        out->length = socklen_t(chosen->ai_addrlen);
    }
    ::freeaddrinfo(found);
    return out;
}

SocketAddress resolve(const QString& host, quint16 port)
{
    // An address as it is written; a name (international ones in their
    // ASCII form) through the system's resolver.
    std::optional<SocketAddress> address = lookUp(host.toUtf8(), AI_NUMERICHOST);
    if (!address)
        address = lookUp(QUrl::toAce(host), 0);
    if (!address)
        raise(ErrHostNotFound, QStringLiteral("找不到病区接收主机 %1").arg(host));
    address->setPort(port);
    return *address;
}

bool bindsNoticePort(WardNotice::Kind kind)
{
    return kind == WardNotice::Kind::NewOrders || kind == WardNotice::Kind::CancelledOrder;
}

}  // namespace

WardNotice::WardNotice() : WardNotice(Ports{}) {}

WardNotice::WardNotice(Ports ports) : ports_(ports) {}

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

    const SocketAddress address = resolve(target, ports_.remote);
    // Closed on every way out, which lets the port go.
    const ScopedFd socket(::socket(address.family(), SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (socket.get() < 0)
        raiseSendFailed(errno);
    if (bindsNoticePort(kind)) {
        // Not shared (no SO_REUSEADDR): a listener that checks the source
        // port must not get a notice from another program that holds the
        // port as well. An IPv6 socket takes the port of IPv6 alone.
        if (address.family() == AF_INET6) {
            const int only = 1;
            ::setsockopt(socket.get(), IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
        }
        const SocketAddress local = SocketAddress::any(address.family(), ports_.local);
        const bool bound = !g_denyLocalBind && ::bind(socket.get(), local.get(), local.length) == 0;
        const int error = bound ? 0 : errno;
        const bool denied = g_denyLocalBind || error == EACCES || error == EPERM;
        // Either way the unbound socket gets a port of the system's choosing
        // when it sends, and the notice still reaches listeners that do not
        // check where it came from: a lost notice is a nurse's order unseen.
        if (!bound && denied) {
            // A nurse's account may not bind a port below 1024.
            if (!g_fallbackLogged.exchange(true))
                WriteLog(QStringLiteral("病区通知: 无权使用本地端口%1, 改由系统分配的端口发送"
                                        " (需要时可为程序设置 cap_net_bind_service)")
                             .arg(ports_.local));
        } else if (!bound && error == EADDRINUSE) {
            // Another program holds the port for longer than a notice takes.
            WriteLog(QStringLiteral("病区通知: 本地端口%1已被占用, 改由系统分配的端口发送 (%2床)")
                         .arg(ports_.local)
                         .arg(bed));
        } else if (!bound) {
            raiseSendFailed(error);
        }
    }

    const QByteArray payload = toAnsi(text(kind, bed, orderText));
    ssize_t sent;
    do
        sent = ::sendto(socket.get(), payload.constData(), size_t(payload.size()), 0, address.get(), address.length);
    while (sent < 0 && errno == EINTR);
    if (sent < 0)
        raiseSendFailed(errno);
    if (sent != payload.size())
        raiseSendFailed(EMSGSIZE);
}

namespace WardNoticeTestHooks {
void denyLocalBind(bool deny) { g_denyLocalBind = deny; }
void resetFallbackLog() { g_fallbackLogged = false; }
}  // namespace WardNoticeTestHooks
