// SPDX-License-Identifier: MIT
#include "platform/proxychoice.h"
#include "support/rows.h"
#include "support/testregistry.h"

#include <QUrl>

using namespace kestrune;
using namespace kestrune::test;
using namespace Qt::StringLiterals;

class ProxyChoiceTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void readsProxyAddresses()
    {
        const struct
        {
            const char *name;  // the value
            const char *proxy; // type, user, password, host, port; empty when absent
        } rows[] = {
            {"socks5h://127.0.0.1:7890", "socks, names||127.0.0.1|7890"},
            {"socks5://me:p%40ss@proxy.lan:1081/", "socks|me:p@ss|proxy.lan|1081"},
            {"socks://[::1]", "socks, names||::1|1080"},
            {"http://proxy.lan", "http, names||proxy.lan|3128"},
            {"proxy.lan:8080", "http, names||proxy.lan|8080"},
            {"  http://u@h:1  ", "http, names|u|h|1"},
            {"https://proxy.lan:443", ""},
            {"socks4://proxy.lan:1080", ""},
            {"http://", ""},
            {"http://h:99999", ""},
            {"://", ""},
        };
        forEachRow(rows, [](const auto &row) {
            QString described;
            if (const auto found = proxyAt(QString::fromLatin1(row.name))) {
                described = found->type() == QNetworkProxy::Socks5Proxy ? u"socks"_s : u"http"_s;
                if (found->capabilities().testFlag(QNetworkProxy::HostNameLookupCapability))
                    described += u", names"_s; // are looked up by the proxy
                const QString password = found->password().isEmpty() ? QString() : u':' + found->password();
                described +=
                    u"|%1%2|%3|%4"_s.arg(found->user(), password, found->hostName()).arg(found->port());
            }
            QCOMPARE(described, QString::fromLatin1(row.proxy));
        });
    }

    void readsWhatAUserAsksFor()
    {
        const struct
        {
            const char *name;
            QNetworkProxy proxy; // a caching one where the text is refused
        } rows[] = {
            {" ", QNetworkProxy::DefaultProxy},
            {"直连", QNetworkProxy::NoProxy},
            {"10.0.0.1:7890", {QNetworkProxy::HttpProxy, u"10.0.0.1"_s, 7890}},
            {"HTTP://proxy.lan:80", {QNetworkProxy::HttpProxy, u"proxy.lan"_s, 80}},
            {"socks5://[::1]:1080", {QNetworkProxy::Socks5Proxy, u"::1"_s, 1080}},
            {"proxy.lan", QNetworkProxy::HttpCachingProxy},
            {"proxy.lan:0", QNetworkProxy::HttpCachingProxy},
            {"proxy.lan:65536", QNetworkProxy::HttpCachingProxy},
            {"::1:1080", QNetworkProxy::HttpCachingProxy},
            {"[proxy.lan:80", QNetworkProxy::HttpCachingProxy},
            {"https://proxy.lan:80", QNetworkProxy::HttpCachingProxy},
            {"socks5://me:pass@proxy.lan:80", QNetworkProxy::HttpCachingProxy},
            {"proxy.lan:80/x", QNetworkProxy::HttpCachingProxy},
        };
        forEachRow(rows, [](const auto &row) {
            const auto read =
                parseProxy(QString::fromUtf8(row.name)).value_or(QNetworkProxy::HttpCachingProxy);
            QVERIFY(read == row.proxy);
            ProxyChoice choice;
            choice.setChosen(read);
            QVERIFY(choice.proxyFor(QUrl(u"http://127.0.0.1/"_s)) == QNetworkProxy::NoProxy);
            QVERIFY(read.type() == QNetworkProxy::DefaultProxy ||
                    choice.proxyFor(QUrl(u"https://example.com/"_s)) == read);
        });
    }

    void exemptsHosts()
    {
        const struct
        {
            const char *name;
            QString noProxy, host;
            bool exempt;
        } rows[] = {
            {"nothing exempts nothing", {}, u"a.example.com"_s, false},
            {"a star exempts all", u"x, *"_s, u"a.example.com"_s, true},
            {"a domain exempts itself", u"Example.com"_s, u"example.COM"_s, true},
            {"and what is below it", u"example.com"_s, u"a.example.com"_s, true},
            {"a leading dot means the same", u".example.com"_s, u"a.example.com"_s, true},
            {"a leading star too", u"*.example.com"_s, u"a.example.com"_s, true},
            {"the end of a name is no domain", u"example.com"_s, u"badexample.com"_s, false},
            {"ports are ignored", u"example.com:8443"_s, u"example.com"_s, true},
            {"blanks separate too", u"x y example.com"_s, u"example.com"_s, true},
            {"an address", u"10.0.0.1"_s, u"10.0.0.1"_s, true},
            {"an address is no suffix", u"0.0.1"_s, u"10.0.0.1"_s, false},
            {"a network", u"10.0.0.0/8"_s, u"10.2.3.4"_s, true},
            {"another network", u"10.0.0.0/8"_s, u"11.2.3.4"_s, false},
            {"a broken network", u"10.0.0.0/99,x"_s, u"10.2.3.4"_s, false},
        };
        forEachRow(rows, [](const auto &row) { QCOMPARE(isExempt(row.noProxy, row.host), row.exempt); });
    }

    void theEnvironmentServesWhereTheSystemNamesNone()
    {
        for (const char *name :
             {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY", "all_proxy", "no_proxy", "NO_PROXY"})
            qunsetenv(name);
        qputenv("ALL_PROXY", "socks5h://upper:1");
        const auto host = [](ProxyChoice &choice, const char *url) {
            return choice.proxyFor(QUrl(QString::fromLatin1(url))).hostName();
        };
        ProxyChoice choice;
        QCOMPARE(host(choice, "https://a.example.com/x"), u"upper"_s);
        for (const char *loopback :
             {"http://localhost:1/", "http://x.localhost/", "http://127.1.2.3/", "http://[::1]/"})
            QCOMPARE(host(choice, loopback), QString());
        qputenv("all_proxy", "http://lower:2");
        qputenv("NO_PROXY", "b.example.com");
        QCOMPARE(host(choice, "https://a.example.com/y"), u"upper"_s); // kept for a while
        ProxyChoice later;
        QCOMPARE(host(later, "https://a.example.com/"), u"lower"_s);
        QCOMPARE(host(later, "https://b.example.com/"), QString());
        for (const char *name : {"all_proxy", "ALL_PROXY", "NO_PROXY"})
            qunsetenv(name);
    }
};

KESTRUNE_TEST(ProxyChoiceTest)
#include "tst_proxychoice.moc"
