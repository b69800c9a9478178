// What another copy on the network may send: discovery datagrams, and the framed messages and
// stream headers of a connection.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "transfer/PeerWire.h"

using namespace PeerWire;

namespace {
bool sameDatagram(const Datagram &a, const Datagram &b)
{
    return a.kind == b.kind && a.copyId == b.copyId && a.manager == b.manager && a.profiles == b.profiles
           && a.port == b.port && a.fingerprint == b.fingerprint;
}
} // namespace

int fuzzPeerDatagram(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<Datagram> d = decodeDatagram(bytes);
    if (!d)
        return 0;
    // What is taken in is within the bounds the facility relies on, and says the same sent back.
    FUZZ_CHECK(d->copyId.size() == 16, QString::fromLatin1(bytes));
    if (d->kind == Datagram::Kind::Announce) {
        FUZZ_CHECK(d->port > 0 && d->fingerprint.size() == 32, QString::fromLatin1(bytes));
        FUZZ_CHECK(d->profiles.size() <= kMaxProfiles && d->manager.size() <= kMaxText,
                   QString::fromLatin1(bytes));
        for (const QString &profile : d->profiles)
            FUZZ_CHECK(profile.size() <= kMaxText, profile);
    }
    const std::optional<Datagram> again = decodeDatagram(encodeDatagram(*d));
    FUZZ_CHECK(again && sameDatagram(*d, *again), QString::fromLatin1(bytes));
    return 0;
}

int fuzzPeerStream(const uint8_t *data, size_t size)
{
    // The bytes of a connection, read message by message as they arrive.
    QByteArray buffer(reinterpret_cast<const char *>(data), qsizetype(size));
    for (;;) {
        const qsizetype before = buffer.size();
        bool broken = false;
        const std::optional<QJsonObject> message = takeMessage(buffer, &broken);
        if (broken || !message)
            return 0;
        FUZZ_CHECK(buffer.size() < before, QStringLiteral("a message that took no bytes"));
        const std::optional<StreamHeader> header = readStreamHeader(*message);
        if (!header)
            continue;
        FUZZ_CHECK(header->size >= 0 && header->description.size() <= kMaxText, header->description);
        QByteArray framed = frame(streamHeader(header->description, header->size));
        const std::optional<QJsonObject> back = takeMessage(framed, &broken);
        const std::optional<StreamHeader> again = back ? readStreamHeader(*back) : std::nullopt;
        FUZZ_CHECK(again && again->description == header->description && again->size == header->size,
                   header->description);
    }
}
