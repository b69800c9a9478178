#pragma once

#include "core/transfer/PeerManager.h"

#include <QByteArray>
#include <QString>

#include <memory>

// A peer manager's calls that end with a signal, started and waited for in the test's event loop:
// true when the call started and its signal for that copy said it went well.
bool pairManagerNow(PeerManager &manager, const RemoteManager &other, int timeoutMs = 10000);
bool connectNow(PeerManager &manager, const RemoteProfile &to, int timeoutMs = 10000);
bool pairNow(PeerManager &manager, const RemoteProfile &to, int timeoutMs = 30000);
bool sendNow(PeerManager &manager,
             const RemoteProfile &to,
             const QString &description,
             const QByteArray &bytes,
             int timeoutMs = 60000);

// A stream of a copy of bytes, for sendStream to take.
std::unique_ptr<QIODevice> streamOf(const QByteArray &bytes);
