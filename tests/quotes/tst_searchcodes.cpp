// The quote page markers: defaults, the marker file's rules and its fetch.
#include "core/quotes/HttpClient.h"
#include "core/quotes/SearchCodes.h"
#include "support/Awaited.h"
#include "support/LoopbackHttpServer.h"

#include <QTest>

// Checks the four quote page markers: their built-in values, how a marker file's text is split
// into them, and fetching that file from a local HTTP server.
class TestSearchCodes : public QObject
{
    Q_OBJECT

private slots:
    void defaults();
    void parse_data();
    void parse();
    void fetch_data();
    void fetch();
    void noAddressSendsNothing();
};

void TestSearchCodes::defaults()
{
    const SearchCodes codes = defaultSearchCodes();
    QCOMPARE(codes.SRCHSTCK1, QStringLiteral("range-current"));
    QCOMPARE(codes.SRCHSTCK2, QStringLiteral("\""));
    QCOMPARE(codes.SRCHMUTFD1, QStringLiteral(R"(data-pricehint="2" value=)"));
    // The raw string is 25 characters, so a lost or doubled quote inside it fails here even if the
    // text still looks right.
    QCOMPARE(codes.SRCHMUTFD1.size(), 25);
    QCOMPARE(codes.SRCHMUTFD2, QStringLiteral("\""));
}

void TestSearchCodes::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("fields");

    // Each of the four fields is closed by the two-character separator @#, in the order SRCHSTCK1,
    // SRCHSTCK2, SRCHMUTFD1, SRCHMUTFD2.
    QTest::newRow("the defaults") << R"(range-current@#"@#data-pricehint="2" value=@#"@#)"
                                  << QStringList{"range-current", "\"", R"(data-pricehint="2" value=)", "\""};
    QTest::newRow("blank before a separator stays")
            << "a @#b  @#c@#d @#" << QStringList{"a ", "b  ", "c", "d "};
    // Blanks, tabs, line ends and the \x01 control character right after a separator are dropped,
    // so d keeps nothing of what came before it.
    QTest::newRow("blanks and line ends after one go")
            << "a@#  \r\n b@#\tc@#\n\x01 d@#" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("leading blanks of the first field stay")
            << "  a@#b@#c@#d@#" << QStringList{"  a", "b", "c", "d"};
    // A fourth field with no closing separator comes out empty, not as d.
    QTest::newRow("fourth without separator") << "a@#b@#c@#d" << QStringList{"a", "b", "c", ""};
    QTest::newRow("line end after the fourth") << "a@#b@#c@#d@#\r\n" << QStringList{"a", "b", "c", "d"};
    // Only the first four fields are taken; e and f are ignored.
    QTest::newRow("more after the fourth") << "a@#b@#c@#d@#e@#f" << QStringList{"a", "b", "c", "d"};
    QTest::newRow("two fields") << "a@#b@#" << QStringList{"a", "b", "", ""};
    QTest::newRow("empty fields") << "@#@#@#@#" << QStringList{"", "", "", ""};
    // Only the pair @# separates, so a lone @ or # stays inside its field.
    QTest::newRow("lone @ and #") << "a@b#c@#d#@e@#f@#g@#" << QStringList{"a@b#c", "d#@e", "f", "g"};
    // Text with no separator at all, such as a server's error page, gives four empty fields.
    QTest::newRow("error page, no separator")
            << "<html><body>Not Found</body></html>" << QStringList{"", "", "", ""};
    QTest::newRow("empty") << "" << QStringList{"", "", "", ""};
}

void TestSearchCodes::parse()
{
    QFETCH(QString, text);
    QFETCH(QStringList, fields);
    const SearchCodes codes = parseSearchCodes(text);
    // The braced list holds commas, so it is wrapped in parentheses to pass as one macro argument.
    QCOMPARE((QStringList{codes.SRCHSTCK1, codes.SRCHSTCK2, codes.SRCHMUTFD1, codes.SRCHMUTFD2}), fields);
}

void TestSearchCodes::fetch_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("garbage");
    QTest::addColumn<bool>("fetched");

    QTest::newRow("200") << 200 << false << true;
    // Any HTTP status counts as fetched; only a transport failure leaves searchCodesText without a
    // value.
    QTest::newRow("error page counts") << 500 << false << true;
    QTest::newRow("404 counts") << 404 << false << true;
    QTest::newRow("transport failure") << 200 << true << false;
}

void TestSearchCodes::fetch()
{
    QFETCH(int, status);
    QFETCH(bool, garbage);
    QFETCH(bool, fetched);
    LoopbackHttpServer server;
    QVERIFY(server.isListening());
    // A non-ASCII character and a closing CRLF show that the text comes back decoded as UTF-8 and
    // unchanged.
    const QByteArray body = "café@#\"@#x@#\"@#\r\n";
    server.answer("/download/SrchCode.ini", status, body, "text/plain");
    if (garbage)
        server.misbehave("/download/SrchCode.ini", LoopbackHttpServer::Behaviour::Garbage);
    HttpClient http;
    http.setTotalTimeout(5000);

    HttpRequest *request = fetchSearchCodes(http, server.url("/download/SrchCode.ini"));
    QVERIFY(request);
    const std::optional<HttpResult> answer = awaited(request, &HttpRequest::finished);
    // An empty answer means the request never finished, and fails the test here.
    QVERIFY(answer);
    const std::optional<QString> text = searchCodesText(*answer);
    QCOMPARE(text.has_value(), fetched);
    if (fetched)
        QCOMPARE(*text, QString::fromUtf8(body));
    // Qt itself may resend a request whose connection broke; nothing else is asked for.
    QVERIFY(!server.requestedTargets().isEmpty());
    // Every request the server saw, resends included, must be for the marker file.
    for (const QByteArray &target : server.requestedTargets())
        QCOMPARE(target, QByteArray("/download/SrchCode.ini"));
}

void TestSearchCodes::noAddressSendsNothing()
{
    HttpClient http;
    // Both an empty URL and one with a scheme but no host make fetchSearchCodes return null, and
    // requestsInFlight staying 0 shows nothing was started.
    QCOMPARE(fetchSearchCodes(http, QUrl()), nullptr);
    QCOMPARE(fetchSearchCodes(http, QUrl(QStringLiteral("http://"))), nullptr);
    QCOMPARE(http.requestsInFlight(), 0);
}

QTEST_GUILESS_MAIN(TestSearchCodes)
#include "tst_searchcodes.moc"
