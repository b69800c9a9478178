#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslSocket>
#include <QString>

// This copy's own key and self-signed certificate, made the first time they are needed and kept
// in a folder, readable by the user alone. The key never leaves the machine.
struct PeerIdentity
{
    QSslKey key;
    QSslCertificate certificate;

    bool isNull() const { return key.isNull() || certificate.isNull(); }
    QByteArray fingerprint() const; // SHA-256 of the certificate
};

// Reads the identity kept in folder, or makes and keeps a new one; error tells why not.
PeerIdentity loadOrMakePeerIdentity(const QString &folder, QString *error = nullptr);

// The first bytes of a fingerprint as pairs of hex digits, for people to compare.
QString shortFingerprint(const QByteArray &fingerprint);

// TLS with this identity; mode says whether the other side must show a certificate.
QSslConfiguration peerTlsConfiguration(const PeerIdentity &identity, QSslSocket::PeerVerifyMode mode);
