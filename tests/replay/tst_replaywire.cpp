// SPDX-License-Identifier: MIT
#include "replay/replayserver.h"
#include "support/testregistry.h"

#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace kestrune::test;

/// HTTP as the server speaks it, byte by byte.
class ReplayWireTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keepsConnectionsAndAnswersPipelinedRequestsInOrder();
    void takesRequestsInPieces();
    void endsConnectionsWhenAsked();
    void waitsForSlowReaders();
    void refusesBadRequests_data();
    void refusesBadRequests();
    void answersBehindAnyPrefix();
    void speaksTls();
};

namespace {

const QStringList fixedClock = {QStringLiteral("--clock"), QStringLiteral("2026-03-03T10:20:30Z")};
const QByteArray candles = "/api/v4/spot/candlesticks?currency_pair=BTC_USDT&interval=1h&limit=30";
const QByteArray ticker = "/api/v4/futures/usdt/tickers?contract=BTC_USDT";

QByteArray request(const QByteArray &target, const QByteArray &moreHeaders = {})
{
    return "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + moreHeaders + "\r\n";
}

} // namespace

void ReplayWireTest::keepsConnectionsAndAnswersPipelinedRequestsInOrder()
{
    const ReplayServer server(fixedClock);
    WireClient client(server.port());
    client.send(request(candles) + request("/nowhere") + request(ticker));
    const WireReply first = client.readReply();
    const WireReply second = client.readReply();
    const WireReply third = client.readReply();
    QCOMPARE(first.status, 200);
    QCOMPARE(first.body, server.get(candles));
    QCOMPARE(first.header("Content-Type"), QByteArray("application/json"));
    QCOMPARE(second.status, 404);
    QCOMPARE(third.body, server.get(ticker));
    client.ask(ticker);
    QCOMPARE(client.readReply().body, third.body);
}

void ReplayWireTest::takesRequestsInPieces()
{
    const ReplayServer server(fixedClock);
    WireClient client(server.port());
    const QByteArray bytes = "\r\n" + request(ticker); // a stray line end before it is tolerated
    for (const char byte : bytes) {
        client.send(QByteArray(1, byte));
        QTest::qSleep(1);
    }
    QCOMPARE(client.readReply().status, 200);
}

void ReplayWireTest::endsConnectionsWhenAsked()
{
    const ReplayServer server(fixedClock);
    for (const QByteArray &asking :
         {request(ticker, "Connection: close\r\n"), "GET " + ticker + " HTTP/1.0\r\n\r\n"}) {
        WireClient client(server.port());
        client.send(asking);
        const WireReply reply = client.readReply();
        QCOMPARE(reply.status, 200);
        QCOMPARE(reply.header("Connection"), QByteArray("close"));
        QVERIFY(client.readFor(1500).isEmpty());
        QCOMPARE(client.end(), WireClient::End::closed);
    }
}

void ReplayWireTest::waitsForSlowReaders()
{
    // 20 MB of answers to a client that first only writes: the server must neither keep them all in
    // memory nor lose one.
    ReplayServer server(fixedClock);
    WireClient client(server.port());
    constexpr int count = 200;
    const QByteArray asking = request("/api/v3/klines?symbol=BTCUSDT&interval=1m&limit=1000");
    client.send(asking.repeated(count));
    QTest::qSleep(300);
    QFile status(QStringLiteral("/proc/%1/status").arg(server.process().processId()));
    QVERIFY(status.open(QIODevice::ReadOnly));
    const QByteArray text = status.readAll();
    const qint64 residentKb =
        text.sliced(text.indexOf("VmHWM:") + 6).trimmed().split(' ').first().toLongLong();
    QVERIFY(residentKb > 0);
#ifndef __SANITIZE_ADDRESS__
    QVERIFY2(residentKb < 40 * 1024, qPrintable(QString::number(residentKb)));
#endif
    QByteArray firstBody;
    for (int i = 0; i < count; ++i) {
        const WireReply reply = client.readReply();
        QCOMPARE(reply.status, 200);
        if (i == 0)
            firstBody = reply.body;
        QVERIFY(reply.body == firstBody);
    }
}

void ReplayWireTest::refusesBadRequests_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("status");
    const QByteArray host = "Host: x\r\n";
    QTest::newRow("no host in HTTP/1.1") << QByteArray("GET / HTTP/1.1\r\n\r\n") << 400;
    QTest::newRow("a body") << QByteArray("GET / HTTP/1.1\r\nContent-Length: 3\r\n" + host + "\r\nabc")
                            << 400;
    QTest::newRow("a chunked body") << QByteArray("GET / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n" + host +
                                                  "\r\n0\r\n\r\n")
                                    << 400;
    QTest::newRow("another method") << QByteArray("POST / HTTP/1.1\r\n" + host + "\r\n") << 405;
    QTest::newRow("a head without end")
        << QByteArray("GET / HTTP/1.1\r\nX: " + QByteArray(100000, 'x')) << 431;
}

void ReplayWireTest::refusesBadRequests()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, status);
    const ReplayServer server(fixedClock);
    WireClient client(server.port());
    client.send(bytes);
    const WireReply reply = client.readReply();
    QCOMPARE(reply.status, status);
    QCOMPARE(reply.header("Allow"), status == 405 ? QByteArray("GET") : QByteArray());
    QVERIFY(client.readFor(1500).isEmpty());
    QVERIFY(client.end() != WireClient::End::open);
    QCOMPARE(WireClient(server.port()).end(), WireClient::End::open);
}

void ReplayWireTest::answersBehindAnyPrefix()
{
    const ReplayServer server(fixedClock);
    QCOMPARE(server.get("/gateway/v2" + ticker), server.get(ticker));
    QCOMPARE(server.get("/gateway/q=sh600519"), server.get("/q=sh600519"));
    QCOMPARE(server.get("/x/q=sh600519%2Chk00700"), server.get("/q=sh600519,hk00700"));
    QCOMPARE(server.get("/api/v4/spot/candlesticks/more"), QByteArray("status 404"));
}

namespace {

// Made for this test alone, valid for a hundred years.
const char certificatePem[] = R"(-----BEGIN CERTIFICATE-----
MIIBkTCCATagAwIBAgIUCNwOjuFg6yl8KhX7vzQFwpIjl3MwCgYIKoZIzj0EAwIw
FDESMBAGA1UEAwwJMTI3LjAuMC4xMCAXDTI2MTEyMjIyMjI0NFoYDzIxMjYxMDI5
MjIyMjQ0WjAUMRIwEAYDVQQDDAkxMjcuMC4wLjEwWTATBgcqhkjOPQIBBggqhkjO
PQMBBwNCAARXaZtZlwCiUlBmABxXNv5VYRhV4L0qavUoTgbbd4qBCO+diT3Ljor4
yplVTKpkiIvUWhUHRk8B8SxwyULGDLsbo2QwYjAdBgNVHQ4EFgQUV+bizmwQbXRT
V86mi4RdWsX19PEwHwYDVR0jBBgwFoAUV+bizmwQbXRTV86mi4RdWsX19PEwDwYD
VR0TAQH/BAUwAwEB/zAPBgNVHREECDAGhwR/AAABMAoGCCqGSM49BAMCA0kAMEYC
IQD/zNCt4ToAwqma5+cS2XqvyYZZckrhhm0j1tV+owNVCwIhALTtPUNA1rXdaj3v
7cMKu2MsfjoW2H0qeMake0OEa4C6
-----END CERTIFICATE-----
)";
const char keyPem[] = R"(-----BEGIN PRIVATE KEY-----
MIGHAgEAMBMGByqGSM49AgEGCCqGSM49AwEHBG0wawIBAQQg3fphjU48lbyjGv29
8ArMGeXYu0LeF8z/LayU2J/m4d2hRANCAARXaZtZlwCiUlBmABxXNv5VYRhV4L0q
avUoTgbbd4qBCO+diT3Ljor4yplVTKpkiIvUWhUHRk8B8SxwyULGDLsb
-----END PRIVATE KEY-----
)";

QString written(const QTemporaryDir &folder, const char *name, const char *contents)
{
    const QString path = folder.filePath(QLatin1String(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) < 0)
        return {};
    return path;
}

} // namespace

void ReplayWireTest::speaksTls()
{
    QVERIFY(QSslSocket::supportsSsl());
    const QTemporaryDir folder;
    const QString certificate = written(folder, "cert.pem", certificatePem);
    const QString key = written(folder, "key.pem", keyPem);
    const ReplayServer server(fixedClock + QStringList{QStringLiteral("--tls"), certificate, key});
    QVERIFY2(server.address().startsWith("https://127.0.0.1:"), server.address().constData());

    QNetworkAccessManager manager;
    QNetworkRequest asking(QUrl(QString::fromUtf8(server.address().trimmed() + ticker)));
    QSslConfiguration trusting = QSslConfiguration::defaultConfiguration();
    trusting.setCaCertificates(QSslCertificate::fromData(certificatePem));
    asking.setSslConfiguration(trusting);
    const std::unique_ptr<QNetworkReply> reply(manager.get(asking));
    QSignalSpy finished(reply.get(), &QNetworkReply::finished);
    QVERIFY(finished.wait(5000));
    QCOMPARE(reply->error(), QNetworkReply::NoError);
    QCOMPARE(reply->readAll(), ReplayServer(fixedClock).get(ticker));
}

KESTRUNE_TEST(ReplayWireTest)

#include "tst_replaywire.moc"
