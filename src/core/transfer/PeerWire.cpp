/*
 * Builds and checks what copies exchange. Discovery datagrams are single compact JSON objects
 * tagged with a kind, the protocol version and the copy's hex id. Connection messages are JSON
 * objects behind a big-endian length prefix. The builders only assemble objects. The readers
 * (decodeDatagram, takeMessage, readStreamHeader, hexBytes) refuse anything out of bounds, such as
 * size, version, text length, profile count, port range or hex form, and return nothing rather
 * than partial data. takeMessage eats from a buffer the caller owns, so the caller appends socket
 * bytes and calls it until it yields nothing.
 */
#include "core/transfer/PeerWire.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtEndian>

namespace PeerWire {
namespace {
const QString kType = QStringLiteral("t");

// Length is counted in UTF-16 units, so a 200-unit text passes and 201 fails; non-strings fail
// too.
bool isText(const QJsonValue &v)
{
    return v.isString() && v.toString().size() <= kMaxText;
}

} // namespace

// Needs exactly twice size characters, e.g. 32 for a 16-byte id. The round trip through toHex then
// rejects any non-hex character, since fromHex skips such characters and would yield other bytes.
// Upper-case digits pass, as the comparison is lowered.
QByteArray hexBytes(const QJsonObject &o, const QString &name, int size)
{
    const QJsonValue v = o.value(name);
    if (!v.isString() || v.toString().size() != size * 2)
        return {};
    const QByteArray hex = v.toString().toLatin1();
    const QByteArray bytes = QByteArray::fromHex(hex);
    return bytes.size() == size && bytes.toHex() == hex.toLower() ? bytes : QByteArray();
}

QByteArray encodeDatagram(const Datagram &d)
{
    // Indexed by the Kind enumerator, so its order must follow Query, Announce, Bye.
    static const char *const kinds[] = {"query", "announce", "bye"};
    QJsonObject o{{kType, QLatin1String(kinds[int(d.kind)])},
                  {QStringLiteral("v"), kVersion},
                  {QStringLiteral("id"), QString::fromLatin1(d.copyId.toHex())}};
    // Queries and goodbyes carry only type, version and id; only an announce describes the copy.
    if (d.kind == Datagram::Kind::Announce) {
        o.insert(QStringLiteral("manager"), d.manager);
        o.insert(QStringLiteral("profiles"), QJsonArray::fromStringList(d.profiles));
        o.insert(QStringLiteral("port"), int(d.port));
        o.insert(QStringLiteral("fp"), QString::fromLatin1(d.fingerprint.toHex()));
    }
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

std::optional<Datagram> decodeDatagram(const QByteArray &bytes)
{
    // Oversized datagrams are dropped before any parsing.
    if (bytes.size() > kMaxDatagram)
        return std::nullopt;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    const QJsonObject o = doc.object();
    // A missing or non-numeric version reads as 0 and is refused like a wrong one.
    if (o.value(QStringLiteral("v")).toInt() != kVersion)
        return std::nullopt;
    Datagram d;
    const QString kind = o.value(kType).toString();
    if (kind == QLatin1String("query"))
        d.kind = Datagram::Kind::Query;
    else if (kind == QLatin1String("announce"))
        d.kind = Datagram::Kind::Announce;
    else if (kind == QLatin1String("bye"))
        d.kind = Datagram::Kind::Bye;
    else
        return std::nullopt;
    d.copyId = hexBytes(o, QStringLiteral("id"), 16);
    if (d.copyId.isEmpty())
        return std::nullopt;
    if (d.kind != Datagram::Kind::Announce)
        return d;
    const QJsonValue manager = o.value(QStringLiteral("manager"));
    const QJsonValue profiles = o.value(QStringLiteral("profiles"));
    // The default -1 makes a missing or non-numeric port fail the range check below, as 0 or 70000
    // would.
    const int port = o.value(QStringLiteral("port")).toInt(-1);
    d.fingerprint = hexBytes(o, QStringLiteral("fp"), 32);
    if (!isText(manager) || !profiles.isArray() || profiles.toArray().size() > kMaxProfiles || port < 1
        || port > 65535 || d.fingerprint.isEmpty())
        return std::nullopt;
    d.manager = manager.toString();
    d.port = quint16(port);
    // One profile that is not short text rejects the whole datagram rather than dropping that
    // entry.
    for (const QJsonValue &p : profiles.toArray()) {
        if (!isText(p))
            return std::nullopt;
        d.profiles.append(p.toString());
    }
    return d;
}

// A 10-byte body goes out as 00 00 00 0A followed by those 10 bytes.
QByteArray frame(const QJsonObject &message)
{
    const QByteArray body = QJsonDocument(message).toJson(QJsonDocument::Compact);
    QByteArray out(4, '\0');
    qToBigEndian(quint32(body.size()), out.data());
    return out + body;
}

std::optional<QJsonObject> takeMessage(QByteArray &buffer, bool *error)
{
    *error = false;
    if (buffer.size() < 4)
        return std::nullopt;
    const quint32 size = qFromBigEndian<quint32>(buffer.constData());
    // An oversized length is an error at once, so a bogus prefix never makes the caller wait for
    // and buffer that many bytes.
    if (size > quint32(kMaxMessage)) {
        *error = true;
        return std::nullopt;
    }
    // A partial message leaves buffer untouched, so the caller appends more bytes and calls again.
    if (buffer.size() < qsizetype(4 + size))
        return std::nullopt;
    const QJsonDocument doc = QJsonDocument::fromJson(buffer.mid(4, size));
    // The message's bytes leave the buffer even when they are no valid object, which is then
    // reported through error.
    buffer.remove(0, 4 + size);
    if (!doc.isObject() || !doc.object().value(kType).isString()) {
        *error = true;
        return std::nullopt;
    }
    return doc.object();
}

QJsonObject
hello(const QByteArray &copyId, const QString &profile, const QString &password, const QString &name)
{
    return {{kType, QStringLiteral("hello")},
            {QStringLiteral("v"), kVersion},
            {QStringLiteral("id"), QString::fromLatin1(copyId.toHex())},
            {QStringLiteral("profile"), profile},
            {QStringLiteral("password"), password},
            {QStringLiteral("name"), name}};
}

QJsonObject welcome(const QByteArray &copyId,
                    const QString &manager,
                    const QStringList &profiles,
                    const QString &name,
                    bool paired)
{
    return {{kType, QStringLiteral("welcome")},
            {QStringLiteral("id"), QString::fromLatin1(copyId.toHex())},
            {QStringLiteral("manager"), manager},
            {QStringLiteral("profiles"), QJsonArray::fromStringList(profiles)},
            {QStringLiteral("name"), name},
            {QStringLiteral("paired"), paired}};
}

QJsonObject denied(const QString &why)
{
    return {{kType, QStringLiteral("denied")}, {QStringLiteral("why"), why}};
}

// The size travels as a decimal string, read back by readStreamHeader with toLongLong.
QJsonObject streamHeader(const QString &description, qint64 size)
{
    return {{kType, QStringLiteral("stream")},
            {QStringLiteral("description"), description},
            {QStringLiteral("size"), QString::number(size)}};
}

QJsonObject received()
{
    return {{kType, QStringLiteral("received")}};
}

QJsonObject pairCommit(const QByteArray &commitment)
{
    return {{kType, QStringLiteral("pair")},
            {QStringLiteral("commit"), QString::fromLatin1(commitment.toHex())}};
}

QJsonObject pairNonce(const QByteArray &nonce)
{
    return {{kType, QStringLiteral("pairnonce")},
            {QStringLiteral("nonce"), QString::fromLatin1(nonce.toHex())}};
}

QJsonObject pairReveal(const QByteArray &nonce)
{
    return {{kType, QStringLiteral("pairreveal")},
            {QStringLiteral("nonce"), QString::fromLatin1(nonce.toHex())}};
}

QJsonObject pairAnswer(bool yes)
{
    return {{kType, QStringLiteral("pairanswer")}, {QStringLiteral("yes"), yes}};
}

std::optional<StreamHeader> readStreamHeader(const QJsonObject &message)
{
    if (message.value(kType).toString() != QLatin1String("stream"))
        return std::nullopt;
    const QJsonValue description = message.value(QStringLiteral("description"));
    bool ok = false;
    // A size that is missing, not digits or negative fails; 0 is accepted.
    const qint64 size = message.value(QStringLiteral("size")).toString().toLongLong(&ok);
    if (!isText(description) || !ok || size < 0)
        return std::nullopt;
    return StreamHeader{description.toString(), size};
}

} // namespace PeerWire
