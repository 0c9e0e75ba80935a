#include "corvane/monitor/lostlinks.h"
#include "scopedvariable.h"

#include <gtest/gtest.h>
#include <mutex>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QProcess>
#include <QThread>
#include <QVariantMap>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(LostLinksNotice, NamesAFewPartnersAndTheReport) {
    const struct {
        QStringList partners;
        QString summary;
        QString partnersText;
    } cases[] = {
        {{u"www.a.com"_s}, u"Corvane: link lost"_s, u"www.a.com"_s},
        {{u"www.a.com"_s, u"www.b.com"_s},
         u"Corvane: 2 links lost"_s,
         u"www.a.com and www.b.com"_s},
        {{u"a.com"_s, u"b.com"_s, u"c.com"_s},
         u"Corvane: 3 links lost"_s,
         u"a.com, b.com and c.com"_s},
        {{u"a.com"_s, u"b.com"_s, u"c.com"_s, u"d.com"_s, u"e.com"_s},
         u"Corvane: 5 links lost"_s,
         u"a.com, b.com, c.com and 2 more"_s},
        // The body may be read as markup.
        {{u"shop.com/?a=1&b=<2>"_s}, u"Corvane: link lost"_s, u"shop.com/?a=1&amp;b=&lt;2&gt;"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.partnersText.toStdString());
        const lostlinks::Notice notice =
            lostlinks::LostLinksNotice(u"/home/me/Reports/links.hvk"_s, c.partners);
        EXPECT_EQ(notice.summary, c.summary);
        EXPECT_EQ(notice.body, c.partnersText + u" no longer linking to you.\nReport: links.hvk"_s);
    }
}

// What a desktop's notification service was asked to show.
struct Shown {
    QString appName;
    QString icon;
    QString summary;
    QString body;
};

// A notification service: takes the Notify calls on its own thread, as the caller waits
// for the answer on the main one.
class NotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    std::vector<Shown> Calls() {
        const std::lock_guard lock(mutex_);
        return calls_;
    }

public slots:
    uint Notify(const QString& appName, uint /*replacesId*/, const QString& icon,
                const QString& summary, const QString& body, const QStringList& /*actions*/,
                const QVariantMap& /*hints*/, int /*timeout*/) {
        const std::lock_guard lock(mutex_);
        calls_.push_back({appName, icon, summary, body});
        return uint(calls_.size());
    }

private:
    std::mutex mutex_;
    std::vector<Shown> calls_;
};

// A private session bus (dbus-daemon) for the life of the test program: the program's
// own session bus is the first one it connects to.
class LostLinksAnnouncement : public testing::Test {
protected:
    static void SetUpTestSuite() {
        daemon_ = new QProcess;
        daemon_->start(u"dbus-daemon"_s, {u"--session"_s, u"--nofork"_s, u"--print-address"_s});
        if (daemon_->waitForReadyRead(10000))
            address_ = QString::fromUtf8(daemon_->readLine()).trimmed();
        address_variable_ = new ScopedVariable("DBUS_SESSION_BUS_ADDRESS", address_.toUtf8());
    }
    static void TearDownTestSuite() {
        delete address_variable_;
        daemon_->kill();
        daemon_->waitForFinished();
        delete daemon_;
    }
    void SetUp() override {
        if (address_.isEmpty())
            GTEST_FAIL() << "dbus-daemon did not start: "
                         << daemon_->readAllStandardError().toStdString();
    }

    static inline QProcess* daemon_ = nullptr;
    static inline QString address_;
    static inline ScopedVariable* address_variable_ = nullptr;
};

TEST_F(LostLinksAnnouncement, WithoutANotificationServiceNothingIsShown) {
    EXPECT_FALSE(AnnounceLostLinks(u"links.hvk"_s, {u"www.a.com"_s}));
}

TEST_F(LostLinksAnnouncement, TheServiceShowsTheNotice) {
    QThread thread;
    NotificationService service;
    service.moveToThread(&thread);
    thread.start();
    QDBusConnection bus = QDBusConnection::connectToBus(address_, u"notification service"_s);
    ASSERT_TRUE(bus.registerObject(u"/org/freedesktop/Notifications"_s, &service,
                                   QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService(u"org.freedesktop.Notifications"_s));

    const QStringList lost = {u"www.a.com"_s, u"www.b.com"_s};
    EXPECT_TRUE(AnnounceLostLinks(u"/home/me/links.hvk"_s, lost));
    EXPECT_FALSE(AnnounceLostLinks(u"/home/me/links.hvk"_s, {})); // nothing lost: nothing said

    const lostlinks::Notice notice = lostlinks::LostLinksNotice(u"/home/me/links.hvk"_s, lost);
    const std::vector<Shown> calls = service.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].appName, u"Corvane"_s);
    EXPECT_EQ(calls[0].icon, u"corvane"_s);
    EXPECT_EQ(calls[0].summary, u"Corvane: 2 links lost"_s);
    EXPECT_EQ(calls[0].body, notice.body);

    bus.unregisterService(u"org.freedesktop.Notifications"_s);
    QDBusConnection::disconnectFromBus(u"notification service"_s);
    thread.quit();
    thread.wait();
}

} // namespace

#include "lostlinks_test.moc"
