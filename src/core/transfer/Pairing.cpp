/*
 * Makes the values for a commit-and-reveal pairing and keeps the list of paired copies on disk.
 * The sender draws a nonce and sends its commitment hash; after it learns the receiver's nonce, it
 * reveals its own. Both sides then derive a six-digit code from both fingerprints and both nonces.
 * PairedCopies reads and writes a JSON array of name, hex fingerprint and ISO date, keeping at
 * most one entry for each fingerprint.
 */
#include "core/transfer/Pairing.h"

#include "core/transfer/PeerWire.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QtEndian>

namespace {
const qint64 kMaxFile = 1024 * 1024;
const int kMaxCopies = 256;
const int kMaxName = 200;

QString tr(const char *text)
{
    return QCoreApplication::translate("PairedCopies", text);
}
} // namespace

QByteArray pairingNonce()
{
    QByteArray nonce(PeerWire::kNonce, '\0');
    // The nonce is filled four bytes at a time from the system's random source.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(nonce.data()), nonce.size() / 4);
    return nonce;
}

QByteArray pairingCommitment(const QByteArray &nonce)
{
    // The fixed label in front of the nonce keeps this hash distinct from the code's hash, which
    // starts with another label.
    return QCryptographicHash::hash(QByteArrayLiteral("tillwick pairing commitment\n") + nonce,
                                    QCryptographicHash::Sha256);
}

QString pairingCode(const QByteArray &senderFingerprint,
                    const QByteArray &receiverFingerprint,
                    const QByteArray &senderNonce,
                    const QByteArray &receiverNonce)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(QByteArrayLiteral("tillwick pairing code\n"));
    // Lengths first, so no two different inputs run together into the same bytes.
    for (const QByteArray *part : {&senderFingerprint, &receiverFingerprint, &senderNonce, &receiverNonce}) {
        char size[4];
        qToBigEndian(quint32(part->size()), size);
        hash.addData(QByteArrayView(size, 4));
        hash.addData(*part);
    }
    // The first four bytes of the digest are read as a big-endian number and reduced to 0 through
    // 999999, then padded. For example, 42 becomes "000042" and is shown as "000 042".
    const quint32 value = qFromBigEndian<quint32>(hash.result().constData()) % 1000000;
    const QString digits = QStringLiteral("%1").arg(value, 6, 10, QLatin1Char('0'));
    return digits.left(3) + QLatin1Char(' ') + digits.mid(3);
}

bool PairedCopies::load(QString *error)
{
    // The list is cleared first, so a missing or damaged file leaves no copy paired.
    m_copies.clear();
    QFile file(m_path);
    if (!file.exists())
        return true;
    const auto fail = [&](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!file.open(QIODevice::ReadOnly))
        return fail(tr("%1 could not be read: %2").arg(m_path, file.errorString()));
    // The size is checked before reading, so an oversized file is never read into memory.
    if (file.size() > kMaxFile)
        return fail(tr("%1 is too large to be a list of paired copies").arg(m_path));
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll());
    if (!doc.isArray())
        return fail(tr("%1 is damaged: no copy counts as paired").arg(m_path));
    // Entries are judged one by one. An entry whose fingerprint is not 32 bytes is skipped, not
    // the whole file, and once 256 entries are kept the rest are dropped.
    for (const QJsonValue &v : doc.array()) {
        const QJsonObject o = v.toObject();
        PairedCopy copy;
        copy.name = o.value(QStringLiteral("name")).toString().left(kMaxName);
        copy.fingerprint = QByteArray::fromHex(o.value(QStringLiteral("fingerprint")).toString().toLatin1());
        copy.when = QDateTime::fromString(o.value(QStringLiteral("when")).toString(), Qt::ISODate);
        // add replaces an earlier entry with the same fingerprint, so when the file repeats one,
        // the later entry is kept.
        if (copy.fingerprint.size() == 32 && m_copies.size() < kMaxCopies)
            add(copy);
    }
    return true;
}

bool PairedCopies::save(QString *error) const
{
    QJsonArray list;
    for (const PairedCopy &c : m_copies) {
        list.append(QJsonObject{{QStringLiteral("name"), c.name},
                                {QStringLiteral("fingerprint"), QString::fromLatin1(c.fingerprint.toHex())},
                                {QStringLiteral("when"), c.when.toString(Qt::ISODate)}});
    }
    // QSaveFile replaces the old list only on commit, so a failed write leaves the previous file
    // as it was.
    QSaveFile file(m_path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok) {
        // Permissions are restricted before any bytes are written.
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        ok = file.write(QJsonDocument(list).toJson()) >= 0 && file.commit();
    }
    if (!ok && error)
        *error = tr("%1 could not be written: %2").arg(m_path, file.errorString());
    return ok;
}

const PairedCopy *PairedCopies::byFingerprint(const QByteArray &fingerprint) const
{
    for (const PairedCopy &c : m_copies) {
        // An empty fingerprint never matches, even against an entry whose fingerprint is also
        // empty.
        if (!fingerprint.isEmpty() && c.fingerprint == fingerprint)
            return &c;
    }
    return nullptr;
}

const PairedCopy *PairedCopies::byName(const QString &name) const
{
    for (const PairedCopy &c : m_copies) {
        // An empty name never matches, so copies saved without a name are never found by name.
        if (!name.isEmpty() && c.name == name)
            return &c;
    }
    return nullptr;
}

void PairedCopies::add(const PairedCopy &copy)
{
    // Removing first keeps one entry per fingerprint; the new entry goes to the end of the list.
    forget(copy.fingerprint);
    m_copies.append(copy);
}

bool PairedCopies::forget(const QByteArray &fingerprint)
{
    return m_copies.removeIf([&](const PairedCopy &c) { return c.fingerprint == fingerprint; }) > 0;
}
