#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

// A fresh random nonce for one side of a pairing.
QByteArray pairingNonce();

// What the sender of a pairing commits to before it sees the receiver's nonce.
QByteArray pairingCommitment(const QByteArray &nonce);

// The six digits both screens show, as "123 456". Each side passes the certificates as its own TLS
// session shows them, so a relay that re-encrypts makes the two sides' codes differ; the nonces
// keep either side from choosing the code.
QString pairingCode(const QByteArray &senderFingerprint,
                    const QByteArray &receiverFingerprint,
                    const QByteArray &senderNonce,
                    const QByteArray &receiverNonce);

struct PairedCopy
{
    QString name;
    QByteArray fingerprint; // SHA-256 of its certificate
    QDateTime when;
};

// The copies this one paired with, kept in a small file readable by the user alone.
class PairedCopies
{
public:
    static constexpr const char *kFileName = "PeerPaired.json";

    PairedCopies() = default;
    explicit PairedCopies(const QString &path)
        : m_path(path)
    {}

    QString path() const { return m_path; }
    // A missing file is no pairing; a damaged one is none either, and error says so.
    bool load(QString *error = nullptr);
    bool save(QString *error = nullptr) const;

    QList<PairedCopy> all() const { return m_copies; }
    const PairedCopy *byFingerprint(const QByteArray &fingerprint) const;
    const PairedCopy *byName(const QString &name) const;
    // Replaces a copy of the same certificate.
    void add(const PairedCopy &copy);
    bool forget(const QByteArray &fingerprint);

private:
    QString m_path;
    QList<PairedCopy> m_copies;
};
