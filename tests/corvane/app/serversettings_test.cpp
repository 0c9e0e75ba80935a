#include "corvane/app/appsettings.h"
#include "corvane/app/serversettings.h"

#include <gtest/gtest.h>
#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace {

// The mail time-out is edited by hand only; what does not read as a number of seconds
// from 1 to 3600 gives the default.
TEST(ServerSettingsTest, MailTimeOutIsTheHandEditedSecondsOrSixty) {
    const struct {
        const char* stored; // nullptr: no such key
        int seconds;
    } cases[] = {
        {nullptr, 60}, {"20", 20}, {"1", 1},    {"3600", 3600}, {"0", 60},
        {"3601", 60},  {"-5", 60}, {"abc", 60}, {"", 60},
    };
    for (const auto& c : cases) {
        if (c.stored == nullptr)
            OpenSettings()->remove(u"SMTPTimeoutSeconds"_s);
        else
            OpenSettings()->setValue(u"SMTPTimeoutSeconds"_s, QString::fromLatin1(c.stored));
        EXPECT_EQ(SMTPTimeoutSeconds(), c.seconds) << (c.stored ? c.stored : "(absent)");
    }
    OpenSettings()->remove(u"SMTPTimeoutSeconds"_s);
}

} // namespace
