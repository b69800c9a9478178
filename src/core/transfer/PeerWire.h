#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

// What copies of the program say to each other: discovery datagrams, and the messages of a
// stream connection. Everything read here comes from the network and is checked before use.
namespace PeerWire {

constexpr int kVersion = 1;
constexpr int kMaxDatagram = 8192;
constexpr int kMaxMessage = 16384;
constexpr qint64 kMaxStream = qint64(2) * 1024 * 1024 * 1024; // far above any real table
constexpr qint64 kBlock = 1024 * 1024;
constexpr int kMaxProfiles = 16;
constexpr int kMaxText = 200;

// A discovery datagram: a query, an answer announcing a copy, or a copy's goodbye.
struct Datagram
{
    enum class Kind { Query, Announce, Bye };
    Kind kind = Kind::Query;
    QByteArray copyId; // random per running copy, 16 bytes
    QString manager;
    QStringList profiles;
    quint16 port = 0; // of the copy's stream server
    QByteArray fingerprint;
};
QByteArray encodeDatagram(const Datagram &d);
std::optional<Datagram> decodeDatagram(const QByteArray &bytes);

// Messages on a stream connection: a 4-byte big-endian length, then a JSON object; a "stream"
// message is followed by exactly its size of raw bytes.
QByteArray frame(const QJsonObject &message);
// Takes one whole message off the front of buffer. Nothing when more bytes are needed; error set
// when the bytes cannot be a message.
std::optional<QJsonObject> takeMessage(QByteArray &buffer, bool *error);

// name: the copy's name for people, kept by a copy that pairs with it.
QJsonObject
hello(const QByteArray &copyId, const QString &profile, const QString &password, const QString &name = {});
// paired: whether the receiver keeps the sender's certificate as paired.
QJsonObject welcome(const QByteArray &copyId,
                    const QString &manager,
                    const QStringList &profiles,
                    const QString &name = {},
                    bool paired = false);
QJsonObject denied(const QString &why);
QJsonObject streamHeader(const QString &description, qint64 size);
QJsonObject received();

// Pairing on a welcomed connection: the sender commits to its nonce ("pair", the SHA-256 of the
// nonce), the receiver answers with its own ("pairnonce"), the sender reveals its nonce
// ("pairreveal"); each side then sends its user's answer to the code ("pairanswer").
constexpr int kNonce = 32;
QJsonObject pairCommit(const QByteArray &commitment);
QJsonObject pairNonce(const QByteArray &nonce);
QJsonObject pairReveal(const QByteArray &nonce);
QJsonObject pairAnswer(bool yes);
// A hex field of exactly size bytes, or empty.
QByteArray hexBytes(const QJsonObject &message, const QString &field, int size);

// A stream's header checked: its description and size, or nothing.
struct StreamHeader
{
    QString description;
    qint64 size = 0;
};
std::optional<StreamHeader> readStreamHeader(const QJsonObject &message);

} // namespace PeerWire
