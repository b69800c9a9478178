/*
 * Passes on the streams the manager receives only while this profile is enabled; a disabled one
 * drops them.
 */
#include "core/transfer/PeerProfile.h"

PeerProfile::PeerProfile(PeerManager *manager)
    : QObject(manager)
    , m_manager(manager)
{
    // A disabled profile takes no streams.
    connect(manager, &PeerManager::resourceReceived, this, [this](const ReceivedResource &resource) {
        if (m_enabled)
            emit resourceReceived(resource);
    });
}
