#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// What a connection another copy opened says, turned into steps for the manager to carry out. It
// sees no socket: it is fed the bytes that arrived and the user's answers, and says what to write,
// what to keep and when to close, so every path can be tested and fuzzed without a network.
class IncomingSteps
{
public:
    struct Policy
    {
        QString password;
        QByteArray ownFingerprint;  // this copy's certificate
        QByteArray peerFingerprint; // the one the connection shows; empty when none
        bool peerPaired = false;    // the manager keeps that certificate as paired
        // What the welcome tells of this copy.
        QByteArray copyId;
        QString manager;
        QStringList profiles;
        QString name;
        // Whether a stream of this description may be taken; anything else is refused unread.
        std::function<bool(const QString &description)> nameAllowed;
        // Why no pairing can start now (another is being answered, a recent No); empty when it can.
        std::function<QString()> pairingRefusal;
        // The receiver's nonce: random unless a test sets it.
        QByteArray nonce;
    };

    struct Step
    {
        enum class Kind {
            Send,          // bytes: write them
            Refuse,        // text: tell the sender why, then close
            Close,         // bytes that cannot be messages: close without a word
            WrongPassword, // count it against the sender's address; a Refuse follows
            Welcomed,      // the sender said hello
            StreamStart,   // text: the description; size: its bytes
            StreamBytes,   // bytes: the next of the stream
            StreamEnd,     // the stream is whole: keep it, then say it was received
            PairCode,      // text: the code to ask the user about
            Paired,        // both users said Yes
            NotPaired,     // text: why
        };
        Step(Kind kind, QByteArray bytes = {}, QString text = {}, qint64 size = 0)
            : kind(kind)
            , bytes(std::move(bytes))
            , text(std::move(text))
            , size(size)
        {}

        Kind kind;
        QByteArray bytes;
        QString text;
        qint64 size = 0;
    };

    enum class State { Hello, Ready, Stream, PairReveal, PairAnswers, Closed };

    explicit IncomingSteps(Policy policy);

    QList<Step> feed(const QByteArray &bytes);
    // The user's answer to the code of the last PairCode step.
    QList<Step> answerPairing(bool yes);

    State state() const { return m_state; }
    bool isPairing() const { return m_state == State::PairReveal || m_state == State::PairAnswers; }
    bool peerPaired() const { return m_policy.peerPaired; }
    QByteArray peerId() const { return m_peerId; }
    QString peerProfile() const { return m_peerProfile; }
    QString peerName() const { return m_peerName; }

    // The reasons a sender is told, so it can tell its user.
    static QString notPairedReason();

private:
    void takeMessage(const class QJsonObject &message, QList<Step> &steps);
    void refuse(const QString &why, QList<Step> &steps);
    void concludePairing(QList<Step> &steps);

    Policy m_policy;
    State m_state = State::Hello;
    QByteArray m_buffer;
    qint64 m_remaining = 0;
    QByteArray m_peerId;
    QString m_peerProfile;
    QString m_peerName;
    QByteArray m_commitment;
    int m_ownAnswer = -1; // -1 not yet, 0 No, 1 Yes
    int m_peerAnswer = -1;
};
