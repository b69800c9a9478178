/*
 * Gives this copy a lasting TLS identity. It reads the key and certificate PEM files from a
 * folder; when either is missing or unreadable, it makes a fresh self-signed P-256 pair with
 * OpenSSL, writes both to owner-only files and loads them back. The certificate's SHA-256
 * fingerprint is what other copies pair with and compare. peerTlsConfiguration builds the TLS
 * settings that present this identity.
 */
#include "core/transfer/PeerIdentity.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

namespace {
const char *const kKeyFile = "PeerKey.pem";
const char *const kCertificateFile = "PeerCertificate.pem";

QString tr(const char *text)
{
    return QCoreApplication::translate("PeerIdentity", text);
}

// Owned frees an OpenSSL object with its own free function when it leaves scope, so each early
// return below frees whatever was already made.
template<typename T, void (*Free)(T *)>
using Owned = std::unique_ptr<T, decltype([](T *p) { Free(p); })>;

QByteArray bioBytes(BIO *bio)
{
    // The memory BIO still owns its buffer, so its contents are copied into a QByteArray before
    // the BIO is freed.
    char *data = nullptr;
    const long size = BIO_get_mem_data(bio, &data);
    return QByteArray(data, int(size));
}

// A P-256 key and a certificate for it, signed by itself, valid for twenty years.
bool makeIdentity(QByteArray *keyPem, QByteArray *certificatePem)
{
    Owned<EVP_PKEY, EVP_PKEY_free> key(EVP_EC_gen("P-256"));
    Owned<X509, X509_free> cert(X509_new());
    if (!key || !cert)
        return false;
    // The value 2 selects X.509 version 3.
    X509_set_version(cert.get(), 2);
    // The serial is taken from the current time in seconds and masked to 31 bits, so it always
    // fits a positive long.
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()),
                     long(QDateTime::currentSecsSinceEpoch() & 0x7fffffff));
    // The certificate is backdated an hour, so a peer whose clock runs a little behind still sees
    // it as valid.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 20L * 365 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME *name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(
            name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>("Tillwick"), -1, -1, 0);
    // Issuer and subject are the same name: the certificate is signed with its own key.
    X509_set_issuer_name(cert.get(), name);
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        return false;
    Owned<BIO, BIO_free_all> keyBio(BIO_new(BIO_s_mem()));
    Owned<BIO, BIO_free_all> certBio(BIO_new(BIO_s_mem()));
    // The private key is written in PEM with no cipher and no password; the file permissions are
    // what protect it.
    if (!PEM_write_bio_PrivateKey(keyBio.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr)
        || !PEM_write_bio_X509(certBio.get(), cert.get()))
        return false;
    *keyPem = bioBytes(keyBio.get());
    *certificatePem = bioBytes(certBio.get());
    return true;
}

bool writePrivately(const QString &path, const QByteArray &bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(bytes);
    // Only commit replaces the file, so a failed write leaves any earlier file in place.
    return file.commit();
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
} // namespace

QByteArray PeerIdentity::fingerprint() const
{
    return certificate.digest(QCryptographicHash::Sha256);
}

PeerIdentity loadOrMakePeerIdentity(const QString &folder, QString *error)
{
    const QDir dir(folder);
    const QString keyPath = dir.filePath(QLatin1String(kKeyFile));
    const QString certificatePath = dir.filePath(QLatin1String(kCertificateFile));
    PeerIdentity identity;
    // Both files are read; a missing or damaged one gives a null key or certificate, and either
    // case makes a whole new pair.
    identity.key = QSslKey(readAll(keyPath), QSsl::Ec, QSsl::Pem);
    identity.certificate = QSslCertificate(readAll(certificatePath), QSsl::Pem);
    if (!identity.isNull())
        return identity;

    QByteArray keyPem;
    QByteArray certificatePem;
    if (!makeIdentity(&keyPem, &certificatePem)) {
        if (error)
            *error = tr("no key could be made for this copy.");
        return PeerIdentity();
    }
    // The key is written first, then the certificate. If the second write fails, the next start
    // finds no valid pair and makes a new one.
    if (!writePrivately(keyPath, keyPem) || !writePrivately(certificatePath, certificatePem)) {
        if (error)
            *error = tr("the key of this copy could not be kept in %1.")
                             .arg(QDir::toNativeSeparators(folder));
        return PeerIdentity();
    }
    // The identity is parsed from the same PEM text that was written, so it matches what the next
    // start will read back.
    identity.key = QSslKey(keyPem, QSsl::Ec, QSsl::Pem);
    identity.certificate = QSslCertificate(certificatePem, QSsl::Pem);
    return identity;
}

QString shortFingerprint(const QByteArray &fingerprint)
{
    // The first 8 bytes as upper-case hex pairs joined by colons; for example, the bytes 0xab 0x01
    // give "AB:01".
    return QString::fromLatin1(fingerprint.left(8).toHex(':')).toUpper();
}

QSslConfiguration peerTlsConfiguration(const PeerIdentity &identity, QSslSocket::PeerVerifyMode mode)
{
    QSslConfiguration c = QSslConfiguration::defaultConfiguration();
    c.setLocalCertificate(identity.certificate);
    c.setPrivateKey(identity.key);
    c.setProtocol(QSsl::TlsV1_2OrLater);
    // Certificates are our own, signed by themselves: each side checks the other's fingerprint.
    c.setPeerVerifyMode(mode);
    return c;
}
