#pragma once

#include <QString>
#include <QtGlobal>

// Tells the listener program on the ward's nurse-station host that the orders
// of a bed have changed: one UDP datagram of GBK text per order action, to
// port 1001 of the listener host. The new-orders and cancelled-order notices
// go out from local port 1002, which the listener may check; the stop notices
// from whatever port the system gives.
//
// Each notice has a socket of its own, closed once the datagram is sent: an
// order list that kept the port between notices would take it from every
// other order list on the workstation.
class WardNotice
{
public:
    enum class Kind {
        NewOrders,       // verify one, verify all
        CancelledOrder,  // cancel
        StopOrder,       // stop one order (names the order's text)
        StopAll,         // stop all orders
    };

    static constexpr quint16 ListenerPort = 1001;
    static constexpr quint16 NoticePort = 1002;

    struct Ports
    {
        quint16 remote = ListenerPort;
        quint16 local = NoticePort;
    };

    WardNotice();
    // Other ports: tests, which may not bind ports below 1024 nor take ports
    // another program holds.
    explicit WardNotice(Ports ports);

    // The notice's text: bed as typed (not trimmed), orderText as the grid
    // shows it (only the stop of one order names it).
    static QString text(Kind kind, const QString& bed, const QString& orderText = QString());

    // Sends the notice to host (a name or an address; the setting LsNurse).
    // With no host configured (empty or blank) nothing is sent and nothing
    // said: a ward without a listener is normal. Where the system does not
    // let this program bind a port below 1024, the notice goes out from a
    // port the system picks, and the log says so once per run; where another
    // program holds the port, the same, and the log says so each time. Any
    // other failure (host not found, the send refused) raises an AppError for
    // the calling action to report.
    void send(const QString& host, Kind kind, const QString& bed,
              const QString& orderText = QString());

private:
    Ports ports_;
};

namespace WardNoticeTestHooks {
// Makes binding the local port fail as it does without the privilege to bind
// a port below 1024 (tests run as whatever user they run as).
void denyLocalBind(bool deny);
// Forgets that the fallback was logged, so the next one logs again.
void resetFallbackLog();
}
