// SPDX-License-Identifier: MIT
#include "platform/proxychoice.h"
#include "support/testregistry.h"

#include <QTest>
#include <QUrl>

using namespace kestrune;

class ProxyChoiceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsProxyAddresses_data();
    void readsProxyAddresses();
    void exemptsHosts_data();
    void exemptsHosts();
    void theEnvironmentServesWhereTheSystemNamesNone();
};

void ProxyChoiceTest::readsProxyAddresses_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("proxy"); // type, user, password, host, port; empty when absent
    QTest::addColumn<bool>("remoteNames");
    const auto row = [](const char *value, const char *proxy, bool remoteNames = true) {
        QTest::newRow(value) << QString::fromLatin1(value) << QString::fromLatin1(proxy) << remoteNames;
    };
    row("socks5h://127.0.0.1:7890", "socks||127.0.0.1|7890|");
    row("socks5://me:p%40ss@proxy.lan:1081/", "socks|me:p@ss|proxy.lan|1081|", false);
    row("socks://[::1]", "socks||::1|1080|");
    row("http://proxy.lan", "http||proxy.lan|3128|");
    row("proxy.lan:8080", "http||proxy.lan|8080|");
    row("  http://u@h:1  ", "http|u|h|1|");
    row("https://proxy.lan:443", "");
    row("socks4://proxy.lan:1080", "");
    row("http://", "");
    row("http://h:99999", "");
    row("://", "");
}

void ProxyChoiceTest::readsProxyAddresses()
{
    QFETCH(QString, value);
    QFETCH(QString, proxy);
    QFETCH(bool, remoteNames);
    const auto found = parseProxy(value, true);
    QString described;
    if (found) {
        QString user = found->user();
        if (!found->password().isEmpty())
            user += u':' + found->password();
        described = QStringLiteral("%1|%2|%3|%4|")
                        .arg(found->type() == QNetworkProxy::Socks5Proxy ? QStringLiteral("socks")
                                                                         : QStringLiteral("http"),
                             user, found->hostName(), QString::number(found->port()));
    }
    QCOMPARE(described, proxy);
    if (found && found->type() == QNetworkProxy::Socks5Proxy)
        QCOMPARE(found->capabilities().testFlag(QNetworkProxy::HostNameLookupCapability), remoteNames);
}

void ProxyChoiceTest::exemptsHosts_data()
{
    QTest::addColumn<QString>("noProxy");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("exempt");
    const auto row = [](const char *name, const char *noProxy, const char *host, bool exempt) {
        QTest::newRow(name) << QString::fromLatin1(noProxy) << QString::fromLatin1(host) << exempt;
    };
    row("nothing exempts nothing", "", "a.example.com", false);
    row("a star exempts all", "x, *", "a.example.com", true);
    row("a domain exempts itself", "Example.com", "example.COM", true);
    row("and what is below it", "example.com", "a.example.com", true);
    row("a leading dot means the same", ".example.com", "a.example.com", true);
    row("a leading star too", "*.example.com", "a.example.com", true);
    row("the end of a name is no domain", "example.com", "badexample.com", false);
    row("ports are ignored", "example.com:8443", "example.com", true);
    row("blanks separate too", "x y example.com", "example.com", true);
    row("an address", "10.0.0.1", "10.0.0.1", true);
    row("an address is no suffix", "0.0.1", "10.0.0.1", false);
    row("a network", "10.0.0.0/8", "10.2.3.4", true);
    row("another network", "10.0.0.0/8", "11.2.3.4", false);
    row("a broken network", "10.0.0.0/99,x", "10.2.3.4", false);
}

void ProxyChoiceTest::exemptsHosts()
{
    QFETCH(QString, noProxy);
    QFETCH(QString, host);
    QFETCH(bool, exempt);
    QCOMPARE(isExempt(noProxy, host), exempt);
}

void ProxyChoiceTest::theEnvironmentServesWhereTheSystemNamesNone()
{
    for (const char *name :
         {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "no_proxy", "NO_PROXY"})
        qunsetenv(name);
    qputenv("ALL_PROXY", "socks5h://upper:1");
    const auto host = [](ProxyChoice &choice, const char *url) {
        return choice.queryProxy(QNetworkProxyQuery(QUrl(QString::fromLatin1(url)))).first().hostName();
    };
    ProxyChoice choice;
    QCOMPARE(host(choice, "https://a.example.com/x"), QStringLiteral("upper"));
    for (const char *loopback :
         {"http://localhost:1/", "http://x.localhost/", "http://127.1.2.3/", "http://[::1]/"})
        QCOMPARE(host(choice, loopback), QString());
    qputenv("all_proxy", "http://lower:2");
    qputenv("NO_PROXY", "b.example.com");
    QCOMPARE(host(choice, "https://a.example.com/y"), QStringLiteral("upper")); // kept for a while
    ProxyChoice later;
    QCOMPARE(host(later, "https://a.example.com/"), QStringLiteral("lower"));
    QCOMPARE(host(later, "https://b.example.com/"), QString());
    for (const char *name : {"all_proxy", "ALL_PROXY", "NO_PROXY"})
        qunsetenv(name);
}

KESTRUNE_TEST(ProxyChoiceTest)
#include "tst_proxychoice.moc"
