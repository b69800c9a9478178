/*
 * Turns the bytes of one incoming connection into a list of steps for the caller to carry out, by
 * walking a state machine. It starts in Hello and moves to Ready, and from Ready either into
 * Stream or through the two pairing states PairReveal and PairAnswers; Closed is the end. feed
 * adds bytes to a buffer and takes complete messages out one at a time, handing each to
 * takeMessage, which checks it against the current state and the Policy. answerPairing brings in
 * the local user's answer, and a pairing concludes only once both answers are in. A message out of
 * turn closes without a word, while a refused request leaves a Refuse step and a Closed state.
 */
#include "core/transfer/IncomingSteps.h"

#include "core/transfer/Pairing.h"
#include "core/transfer/PeerWire.h"

#include <QCoreApplication>
#include <QJsonObject>

using namespace PeerWire;
using Kind = IncomingSteps::Step::Kind;

namespace {
QString tr(const char *text)
{
    return QCoreApplication::translate("IncomingSteps", text);
}
} // namespace

IncomingSteps::IncomingSteps(Policy policy)
    : m_policy(std::move(policy))
{
    // A nonce of the wrong length, or none at all, is replaced with a random one, so a connection
    // never pairs without a nonce of kNonce bytes.
    if (m_policy.nonce.size() != kNonce)
        m_policy.nonce = pairingNonce();
}

QString IncomingSteps::notPairedReason()
{
    return QStringLiteral("not paired: pair again");
}

// Once refused, nothing more is read: the Closed state makes every later feed return no steps, and
// the buffered bytes are dropped.
void IncomingSteps::refuse(const QString &why, QList<Step> &steps)
{
    steps.append(Step{Kind::Refuse, {}, why});
    m_state = State::Closed;
    m_buffer.clear();
}

QList<IncomingSteps::Step> IncomingSteps::feed(const QByteArray &bytes)
{
    QList<Step> steps;
    // Bytes can keep arriving after Closed until the caller drops the socket; they give no steps.
    if (m_state == State::Closed)
        return steps;
    qsizetype used = 0;
    // Stream bytes go straight through: a large table never piles up here.
    if (m_state == State::Stream && m_buffer.isEmpty()) {
        // Bytes can go straight through only when nothing is buffered, since buffered bytes come
        // first. Example: with 10 bytes remaining and 25 arriving, 10 become StreamBytes,
        // StreamEnd follows, and the other 15 are buffered to be read as messages.
        used = std::min<qint64>(m_remaining, bytes.size());
        if (used > 0)
            steps.append(Step{Kind::StreamBytes, bytes.left(used)});
        m_remaining -= used;
        if (m_remaining > 0)
            return steps;
        steps.append(Step{Kind::StreamEnd});
        m_state = State::Ready;
    }
    // Only the bytes not already passed through are kept; outside a stream, used is 0 and
    // everything is buffered.
    m_buffer.append(QByteArrayView(bytes).sliced(used));
    // Each turn either serves a stream chunk or takes one whole message. A message that is not
    // complete yet leaves the loop to wait for more bytes.
    while (m_state != State::Closed && !m_buffer.isEmpty()) {
        if (m_state == State::Stream) {
            // A stream whose header arrived in this same buffer is served from the buffer, up to
            // the size its header gave.
            const qint64 take = std::min<qint64>(m_remaining, m_buffer.size());
            steps.append(Step{Kind::StreamBytes, m_buffer.left(take)});
            m_buffer.remove(0, take);
            m_remaining -= take;
            if (m_remaining > 0)
                break;
            steps.append(Step{Kind::StreamEnd});
            m_state = State::Ready;
            // After the stream ends, the rest of the buffer is read as messages again.
            continue;
        }
        bool broken = false;
        // broken means the buffered bytes can never form a message. No message without broken
        // means one is still incomplete.
        const std::optional<QJsonObject> message = PeerWire::takeMessage(m_buffer, &broken);
        if (broken) {
            steps.append(Step{Kind::Close});
            m_state = State::Closed;
            m_buffer.clear();
            break;
        }
        if (!message)
            break;
        takeMessage(*message, steps);
    }
    return steps;
}

void IncomingSteps::takeMessage(const QJsonObject &message, QList<Step> &steps)
{
    // A missing or non-string t reads as empty, which matches no type and so falls through to the
    // close at the end.
    const QString type = message.value(QStringLiteral("t")).toString();
    switch (m_state) {
    case State::Hello:
        // A first message that is not a hello is treated like a wrong password: both count against
        // the sender and are refused.
        if (type != QLatin1String("hello")
            || message.value(QStringLiteral("password")).toString() != m_policy.password) {
            steps.append(Step{Kind::WrongPassword});
            refuse(QStringLiteral("wrong password"), steps);
            return;
        }
        // The peer's id, profile and name are capped, so a peer cannot make this side keep large
        // values; the id keeps at most 16 bytes.
        m_peerId = QByteArray::fromHex(message.value(QStringLiteral("id")).toString().toLatin1()).left(16);
        m_peerProfile = message.value(QStringLiteral("profile")).toString().left(kMaxText);
        m_peerName = message.value(QStringLiteral("name")).toString().left(kMaxText);
        m_state = State::Ready;
        // The welcome carries peerPaired, telling the sender whether this copy already keeps its
        // certificate, so it can skip pairing.
        steps.append(Step{Kind::Send,
                          frame(welcome(m_policy.copyId,
                                        m_policy.manager,
                                        m_policy.profiles,
                                        m_policy.name,
                                        m_policy.peerPaired))});
        steps.append(Step{Kind::Welcomed});
        return;
    case State::Ready:
        if (type == QLatin1String("pair")) {
            // If hexBytes gives nothing for the commitment, the message is not this protocol, and
            // the connection closes without a refusal.
            m_commitment = hexBytes(message, QStringLiteral("commit"), 32);
            if (m_commitment.isEmpty()) {
                steps.append(Step{Kind::Close});
                m_state = State::Closed;
                return;
            }
            // The code is bound to both certificates, so a connection that showed none cannot
            // pair.
            if (m_policy.peerFingerprint.isEmpty()) {
                refuse(QStringLiteral("no certificate was shown"), steps);
                return;
            }
            const QString refusal = m_policy.pairingRefusal ? m_policy.pairingRefusal() : QString();
            if (!refusal.isEmpty()) {
                refuse(refusal, steps);
                return;
            }
            // Both answers are reset, so a later pairing on the same connection starts with
            // neither side having answered.
            m_ownAnswer = m_peerAnswer = -1;
            m_state = State::PairReveal;
            // This side's nonce goes out only after the commitment is held, so the sender cannot
            // pick its nonce to steer the code.
            steps.append(Step{Kind::Send, frame(pairNonce(m_policy.nonce))});
            return;
        }
        // A message that is neither pair nor a readable stream header falls through to the close
        // at the end.
        if (const std::optional<StreamHeader> header = readStreamHeader(message)) {
            // The checks run in this order: not paired, description not allowed, then size. The
            // first that holds is the reason the sender is told.
            if (!m_policy.peerPaired) {
                refuse(notPairedReason(), steps);
            } else if (!m_policy.nameAllowed || !m_policy.nameAllowed(header->description)) {
                refuse(QStringLiteral("not taken: ") + header->description, steps);
            } else if (header->size > kMaxStream) {
                refuse(QStringLiteral("the stream is larger than any table"), steps);
            } else {
                steps.append(Step{Kind::StreamStart, {}, header->description, header->size});
                m_remaining = header->size;
                m_state = State::Stream;
                // An empty stream ends at once, with no StreamBytes step between its start and its
                // end.
                if (m_remaining == 0) {
                    steps.append(Step{Kind::StreamEnd});
                    m_state = State::Ready;
                }
            }
            return;
        }
        break;
    case State::PairReveal:
        if (type == QLatin1String("pairreveal")) {
            const QByteArray nonce = hexBytes(message, QStringLiteral("nonce"), kNonce);
            // The revealed nonce must hash to the commitment taken earlier. A sender that changed
            // its nonce after seeing this side's gets NotPaired and a refusal.
            if (nonce.isEmpty() || pairingCommitment(nonce) != m_commitment) {
                steps.append(Step{Kind::NotPaired, {}, tr("the other copy changed its pairing value")});
                refuse(QStringLiteral("the pairing value does not match its commitment"), steps);
                return;
            }
            m_state = State::PairAnswers;
            // The arguments go sender first, then receiver, for both fingerprints and nonces. The
            // sender passes them in the same order, so both screens agree when each TLS session
            // shows the same two certificates.
            steps.append(
                    {Kind::PairCode,
                     {},
                     pairingCode(m_policy.peerFingerprint, m_policy.ownFingerprint, nonce, m_policy.nonce)});
            return;
        }
        break;
    case State::PairAnswers:
        // A second pairanswer from the peer is out of turn and closes the connection.
        if (type == QLatin1String("pairanswer") && m_peerAnswer < 0) {
            m_peerAnswer = message.value(QStringLiteral("yes")).toBool() ? 1 : 0;
            concludePairing(steps);
            return;
        }
        break;
    case State::Stream:
    case State::Closed:
        break;
    }
    // Anything else out of turn is not this protocol.
    steps.append(Step{Kind::Close});
    m_state = State::Closed;
    m_buffer.clear();
}

QList<IncomingSteps::Step> IncomingSteps::answerPairing(bool yes)
{
    QList<Step> steps;
    // An answer outside PairAnswers, or a second answer, gives no steps.
    if (m_state != State::PairAnswers || m_ownAnswer >= 0)
        return steps;
    m_ownAnswer = yes ? 1 : 0;
    // This side's answer is sent before the result is known, so the peer can conclude too.
    steps.append(Step{Kind::Send, frame(pairAnswer(yes))});
    concludePairing(steps);
    return steps;
}

void IncomingSteps::concludePairing(QList<Step> &steps)
{
    // Waits until both answers are in; whichever answer arrives last concludes the pairing.
    if (m_ownAnswer < 0 || m_peerAnswer < 0)
        return;
    m_state = State::Ready;
    // Only two Yes answers pair. Setting peerPaired lets later stream headers on this same
    // connection pass.
    if (m_ownAnswer == 1 && m_peerAnswer == 1) {
        m_policy.peerPaired = true;
        steps.append(Step{Kind::Paired});
    } else {
        // The reason tells whose No it was: if this side said Yes, then the peer did not confirm
        // the code.
        steps.append(Step{Kind::NotPaired,
                          {},
                          m_ownAnswer == 1 ? tr("the other screen did not show the same code")
                                           : tr("the code was not confirmed")});
    }
}
