// What another copy on the network may send: discovery datagrams, and the framed messages and
// stream headers of a connection, and the receiver's steps through a whole connection.
#include "FuzzInput.h"
#include "FuzzTargets.h"

#include "core/transfer/IncomingSteps.h"
#include "core/transfer/PeerWire.h"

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

int fuzzPeerIncoming(const uint8_t *data, size_t size)
{
    // A whole connection as a stranger may send it, in pieces of sizes the first byte chooses, to
    // a receiver that keeps the sender as paired and answers every pairing question Yes.
    if (size == 0)
        return 0;
    const qsizetype piece = 1 + data[0] % 64;
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    IncomingSteps::Policy policy;
    policy.password = QStringLiteral("7314");
    policy.ownFingerprint = QByteArray(32, 'o');
    policy.peerFingerprint = QByteArray(32, 'p');
    policy.peerPaired = data[0] & 0x80;
    policy.nameAllowed = [](const QString &name) {
        return name == QLatin1String("FileSummary.cds2");
    };
    IncomingSteps steps(policy);
    using Kind = IncomingSteps::Step::Kind;
    qint64 announced = 0;
    qint64 kept = 0;
    bool closed = false;
    for (qsizetype at = 0; at < bytes.size(); at += piece) {
        QList<IncomingSteps::Step> out = steps.feed(bytes.mid(at, piece));
        for (qsizetype i = 0; i < out.size(); ++i) {
            const IncomingSteps::Step &step = out.at(i);
            FUZZ_CHECK(!closed, QStringLiteral("a step after the connection was closed"));
            switch (step.kind) {
            case Kind::StreamStart:
                FUZZ_CHECK(step.text == QLatin1String("FileSummary.cds2") && steps.peerPaired(), step.text);
                FUZZ_CHECK(step.size >= 0 && step.size <= kMaxStream, step.text);
                announced = step.size;
                kept = 0;
                break;
            case Kind::StreamBytes:
                kept += step.bytes.size();
                FUZZ_CHECK(kept <= announced, QStringLiteral("more bytes kept than announced"));
                break;
            case Kind::StreamEnd:
                FUZZ_CHECK(kept == announced, QStringLiteral("a stream ended short"));
                break;
            case Kind::PairCode:
                out += steps.answerPairing(true);
                break;
            case Kind::Refuse:
            case Kind::Close:
                closed = true;
                break;
            default:
                break;
            }
        }
    }
    FUZZ_CHECK(closed == (steps.state() == IncomingSteps::State::Closed), QStringLiteral("closed state"));
    return 0;
}
