/*
 * Turns the peer manager's asynchronous pair, connect and send calls into blocking test calls.
 * Each reports whether the matching completion signal for the given copy id said success.
 */
#include "support/PeerCalls.h"

#include <QBuffer>
#include <QTest>

#include <optional>

namespace {
using Ended = void (PeerManager::*)(const QByteArray &, bool);

template<typename Start>
bool endsWell(PeerManager &manager, Ended signal, const QByteArray &copyId, int timeoutMs, Start start)
{
    std::optional<bool> ok;
    // The context object disconnects the lambda when this returns, so a late signal cannot touch
    // the dead locals.
    QObject context;
    // Connected before start() runs, so a signal emitted during the call is not lost; only the
    // first signal for this copy id counts.
    QObject::connect(&manager, signal, &context, [&ok, &copyId](const QByteArray &id, bool good) {
        if (id == copyId && !ok)
            ok = good;
    });
    // A call refused at once returns false without waiting; a timeout also gives false.
    if (!start())
        return false;
    static_cast<void>(QTest::qWaitFor([&ok] { return ok.has_value(); }, timeoutMs));
    return ok.value_or(false);
}
} // namespace

bool pairManagerNow(PeerManager &manager, const RemoteManager &other, int timeoutMs)
{
    return endsWell(manager, &PeerManager::managerPaired, other.copyId, timeoutMs, [&] {
        return manager.pairManager(other);
    });
}

bool connectNow(PeerManager &manager, const RemoteProfile &to, int timeoutMs)
{
    return endsWell(manager, &PeerManager::profileConnected, to.copyId, timeoutMs, [&] {
        return manager.connectProfile(to);
    });
}

bool pairNow(PeerManager &manager, const RemoteProfile &to, int timeoutMs)
{
    return endsWell(manager, &PeerManager::profilePaired, to.copyId, timeoutMs, [&] {
        return manager.pairProfile(to);
    });
}

bool sendNow(PeerManager &manager,
             const RemoteProfile &to,
             const QString &description,
             const QByteArray &bytes,
             int timeoutMs)
{
    return endsWell(manager, &PeerManager::streamSent, to.copyId, timeoutMs, [&] {
        return manager.sendStream(to, description, streamOf(bytes));
    });
}

std::unique_ptr<QIODevice> streamOf(const QByteArray &bytes)
{
    // The buffer is opened read-only before it is handed over, and the caller owns it through the
    // unique_ptr.
    auto stream = std::make_unique<QBuffer>();
    stream->setData(bytes);
    stream->open(QIODevice::ReadOnly);
    return stream;
}
