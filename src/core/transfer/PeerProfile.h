#pragma once

#include "core/transfer/PeerManager.h"

#include <QObject>

// The profile this copy offers through its manager: a text other copies see, and the streams
// that arrive for it.
class PeerProfile : public QObject
{
    Q_OBJECT

public:
    explicit PeerProfile(PeerManager *manager);

    QString text() const { return m_manager->profileText(); }
    void setText(const QString &text) { m_manager->setProfileText(text); }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    bool isEnabled() const { return m_enabled; }

Q_SIGNALS:
    void resourceReceived(const ReceivedResource &resource);

private:
    PeerManager *m_manager;
    bool m_enabled = false;
};
