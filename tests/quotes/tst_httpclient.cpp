// The HTTP layer against a loopback server that answers well, slowly, wrongly or not at all.
#include "core/quotes/HttpClient.h"
#include "support/Awaited.h"
#include "support/LoopbackHttpServer.h"

#include <QNetworkProxy>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTest>

#include <memory>

using Behaviour = LoopbackHttpServer::Behaviour;

// init() gives each test a fresh server and client, and cleanup() destroys both, so no route,
// time-out or request carries from one test to the next.
class TestHttpClient : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void answers_data();
    void answers();
    void sendsBrowserHeaders();
    void refusedConnection();
    void connectTimeout();
    void untrustedCertificate();
    void startReturnsBeforeTheAnswer();
    void abortEndsRequests();
    void invalidAddressFinishesLater();

private:
    // One request's result, waited for.
    HttpResult get(const QUrl &url);
    std::unique_ptr<LoopbackHttpServer> m_server;
    std::unique_ptr<HttpClient> m_http;
};

void TestHttpClient::initTestCase()
{
    // Loopback only, whatever the machine's proxy settings say.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
}

void TestHttpClient::init()
{
    // /loop redirects to itself to form a redirect loop. /slow answers only after 800 ms: past the
    // 500 ms connect time-out but within the 1500 ms total. Its row therefore shows that the
    // connect limit does not cover waiting for the answer.
    m_server = std::make_unique<LoopbackHttpServer>();
    QVERIFY(m_server->isListening());
    LoopbackHttpServer &server = *m_server;
    server.answer("/ok", 200, "hello");
    server.answer("/error", 500, "<html>Internal</html>");
    server.redirect("/finance/quote/aapl:NASDAQ", "/finance/beta/aapl:NASDAQ");
    server.answer("/finance/beta/aapl:NASDAQ", 200, "beta page");
    server.redirect("/loop", "/loop");
    LoopbackHttpServer::Route slow;
    slow.body = "late";
    slow.delayMs = 800;
    server.setRoute("/slow", slow);
    server.misbehave("/garbage", Behaviour::Garbage);
    server.misbehave("/silent", Behaviour::Silent);
    // /drip has a 200 answer but delivers it with Drip behaviour, and its row expects "No complete
    // answer" within the total time-out.
    server.answer("/drip", 200, "dripping");
    server.misbehave("/drip", Behaviour::Drip);
    LoopbackHttpServer::Route huge;
    huge.behaviour = Behaviour::HugeBody;
    server.setRoute("/huge", huge);
    // The second route is the first with announceLength off, so /huge and /huge-unannounced differ
    // only in whether the length is announced; both rows expect "too large".
    huge.announceLength = false;
    server.setRoute("/huge-unannounced", huge);

    m_http = std::make_unique<HttpClient>();
    m_http->setConnectTimeout(500);
    m_http->setTotalTimeout(1500);
    // 1024 * 1024 = 1048576 bytes is the body limit the huge routes run into.
    m_http->setMaxBodySize(1024 * 1024);
}

void TestHttpClient::cleanup()
{
    m_http.reset();
    m_server.reset();
}

HttpResult TestHttpClient::get(const QUrl &url)
{
    // When no finished result arrives, a default HttpResult stands in, so the test fails on its
    // fields instead of on an empty optional.
    return awaited(m_http->start(url), &HttpRequest::finished).value_or(HttpResult());
}

void TestHttpClient::answers_data()
{
    // reason and body are matched as substrings, reason case-insensitively; finalPath is the path
    // after any redirects.
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<int>("status"); // 0: any
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QByteArray>("finalPath");

    QTest::newRow("200") << QByteArray("/ok") << true << 200 << QByteArray("hello") << "200 OK"
                         << QByteArray("/ok");
    // An HTTP error status still counts as ok: ok means a complete answer arrived, whatever its
    // status.
    QTest::newRow("404 is an answer") << QByteArray("/nowhere") << true << 404 << QByteArray("Not Found")
                                      << "404" << QByteArray("/nowhere");
    QTest::newRow("500 is an answer")
            << QByteArray("/error") << true << 500 << QByteArray("Internal") << "500" << QByteArray("/error");
    QTest::newRow("redirect followed")
            << QByteArray("/finance/quote/aapl:NASDAQ") << true << 200 << QByteArray("beta page") << "200"
            << QByteArray("/finance/beta/aapl:NASDAQ");
    QTest::newRow("slow answer past the connect time-out")
            << QByteArray("/slow") << true << 200 << QByteArray("late") << "200" << QByteArray("/slow");
    // Failure rows expect an empty body and an empty reason fragment, which any reason contains; a
    // separate check still requires the reason to be non-empty.
    QTest::newRow("redirect loop") << QByteArray("/loop") << false << 0 << QByteArray() << ""
                                   << QByteArray("/loop");
    QTest::newRow("garbage") << QByteArray("/garbage") << false << 0 << QByteArray() << ""
                             << QByteArray("/garbage");
    QTest::newRow("huge body announced")
            << QByteArray("/huge") << false << 0 << QByteArray() << "too large" << QByteArray("/huge");
    QTest::newRow("huge body streamed") << QByteArray("/huge-unannounced") << false << 0 << QByteArray()
                                        << "too large" << QByteArray("/huge-unannounced");
    QTest::newRow("never answers") << QByteArray("/silent") << false << 0 << QByteArray()
                                   << "No complete answer" << QByteArray("/silent");
    QTest::newRow("drips") << QByteArray("/drip") << false << 0 << QByteArray() << "No complete answer"
                           << QByteArray("/drip");
}

void TestHttpClient::answers()
{
    QFETCH(QByteArray, path);
    QFETCH(bool, ok);
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(QString, reason);
    QFETCH(QByteArray, finalPath);

    const HttpResult result = get(m_server->url(path));
    QCOMPARE(result.ok, ok);
    if (status)
        QCOMPARE(result.status, status);
    QVERIFY2(result.body.contains(body), result.body.left(200).constData());
    QVERIFY2(result.reason.contains(reason, Qt::CaseInsensitive), qPrintable(result.reason));
    QVERIFY(!result.reason.isEmpty());
    QCOMPARE(result.finalUrl.path(QUrl::FullyEncoded).toLatin1(), finalPath);
    if (!ok)
        QVERIFY(result.body.isEmpty());
    // A refused body is dropped while it streams, never read whole.
    QVERIFY(m_server->streamedBytes() < LoopbackHttpServer::Route().hugeSize);
}

void TestHttpClient::sendsBrowserHeaders()
{
    // Exactly one request reaches the server, so the client makes no retry or extra request before
    // the GET.
    QVERIFY(get(m_server->url("/ok")).ok);
    const QList<LoopbackHttpServer::Request> requests = m_server->requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().method, QByteArray("GET"));
    QCOMPARE(requests.first().headers.value("accept"),
             QByteArray("text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"));
    QVERIFY(requests.first().headers.value("user-agent").startsWith("Mozilla/5.0 ("));
}

void TestHttpClient::refusedConnection()
{
    // Listening on port 0 picks a free port; closing the server leaves nothing listening there, so
    // the connection is refused.
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    const HttpResult result = get(QUrl(QStringLiteral("http://127.0.0.1:%1/ok").arg(port)));
    QVERIFY(!result.ok);
    QVERIFY(!result.reason.isEmpty());
}

void TestHttpClient::connectTimeout()
{
    // The kernel accepts the connection but nobody ever answers the TLS handshake.
    QTcpServer mute;
    // mute listens but never speaks TLS. The 300 ms connect time-out must end the request, with 20
    // s allowed in total, so no other limit can fire first.
    QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
    m_http->setConnectTimeout(300);
    m_http->setTotalTimeout(20000);
    const HttpResult result = get(QUrl(QStringLiteral("https://127.0.0.1:%1/ok").arg(mute.serverPort())));
    QVERIFY(!result.ok);
    QVERIFY2(result.reason.contains(QLatin1String("No connection")), qPrintable(result.reason));
}

void TestHttpClient::untrustedCertificate()
{
    // The client does not trust the server's own certificate, so the handshake fails before any
    // HTTP request is recorded.
    LoopbackHttpServer tls(LoopbackHttpServer::Transport::Tls);
    QVERIFY(tls.isListening());
    tls.answer("/ok", 200, "secret");
    m_http->setTotalTimeout(5000);
    const HttpResult result = get(tls.url("/ok"));
    QVERIFY(!result.ok);
    QVERIFY(result.body.isEmpty());
    QVERIFY(tls.requests().isEmpty());

    // The same server answers a client that trusts its certificate: the refusal was about trust.
    QSslSocket trusting;
    // Adding the server's certificate as the only CA lets this socket finish the handshake. It
    // sends the GET once encrypted, collects the answer as it arrives, and waits up to 10 s for
    // the body.
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    config.setCaCertificates({tls.certificate()});
    trusting.setSslConfiguration(config);
    QByteArray answer;
    connect(&trusting, &QSslSocket::encrypted, &trusting, [&] {
        trusting.write("GET /ok HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    });
    connect(&trusting, &QSslSocket::readyRead, &trusting, [&] { answer += trusting.readAll(); });
    trusting.connectToHostEncrypted(QStringLiteral("127.0.0.1"), tls.serverPort());
    QTRY_VERIFY_WITH_TIMEOUT(answer.endsWith("secret"), 10000);
    QVERIFY(answer.startsWith("HTTP/1.1 200"));
}

void TestHttpClient::startReturnsBeforeTheAnswer()
{
    // start() returns before the 800 ms delay ends; the request counts as in flight until
    // finished, then the count drops to 0.
    HttpRequest *request = m_http->start(m_server->url("/slow"));
    QVERIFY(!request->isFinished());
    QCOMPARE(m_http->requestsInFlight(), 1);
    const std::optional<HttpResult> result = awaited(request, &HttpRequest::finished);
    QVERIFY(result && result->ok);
    QCOMPARE(result->body, QByteArray("late"));
    QCOMPARE(m_http->requestsInFlight(), 0);
}

void TestHttpClient::abortEndsRequests()
{
    // The 20 s total keeps time-outs out of this test. Waiting until the server has seen both
    // requests makes each abort hit a request already in flight.
    m_http->setTotalTimeout(20000);
    HttpRequest *silent = m_http->start(m_server->url("/silent"));
    HttpRequest *slow = m_http->start(m_server->url("/slow"));
    QSignalSpy silentDone(silent, &HttpRequest::finished);
    QSignalSpy slowDone(slow, &HttpRequest::finished);
    QTRY_COMPARE(m_server->requests().size(), 2);

    // abort() emits finished at once, since the spy count is checked with no wait, and the other
    // request still completes normally.
    silent->abort();
    QCOMPARE(silentDone.size(), 1);
    const auto aborted = silentDone.first().first().value<HttpResult>();
    QVERIFY(!aborted.ok);
    QCOMPARE(aborted.reason, QStringLiteral("Aborted"));
    QTRY_COMPARE(slowDone.size(), 1);
    QVERIFY(slowDone.first().first().value<HttpResult>().ok);

    HttpRequest *first = m_http->start(m_server->url("/silent"));
    HttpRequest *second = m_http->start(m_server->url("/drip"));
    QSignalSpy firstDone(first, &HttpRequest::finished);
    QSignalSpy secondDone(second, &HttpRequest::finished);
    QCOMPARE(m_http->requestsInFlight(), 2);
    // Aborting the client finishes every request still in flight immediately and leaves none
    // counted.
    m_http->abort();
    QCOMPARE(firstDone.size(), 1);
    QCOMPARE(secondDone.size(), 1);
    QVERIFY(!secondDone.first().first().value<HttpResult>().ok);
    QCOMPARE(m_http->requestsInFlight(), 0);
}

void TestHttpClient::invalidAddressFinishesLater()
{
    // An unsupported scheme, an unparsable address and an empty one all fail. finished is never
    // emitted inside start(), so a spy connected afterwards sees 0, then 1 once the event loop
    // runs.
    for (const QString &address :
         {QStringLiteral("ftp://127.0.0.1/x"), QStringLiteral("not a url"), QString()}) {
        HttpRequest *request = m_http->start(QUrl(address));
        QSignalSpy done(request, &HttpRequest::finished);
        QCOMPARE(done.size(), 0); // callers connect after start()
        QTRY_COMPARE(done.size(), 1);
        QVERIFY(!done.first().first().value<HttpResult>().ok);
    }
}

QTEST_GUILESS_MAIN(TestHttpClient)
#include "tst_httpclient.moc"
