// What a look at the mailbox changes in a report: a reply marks its row replied, a bounce
// its address failed, an automatic reply nothing; the first of each stays, and a finding
// for a mail no row was sent changes nothing.
#include "corvane/campaign/replywatch.h"
#include "corvane/report/reportmodel.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

QDateTime On(int day) {
    return {QDate(2026, 12, day), QTime(9, 30), QTimeZone::utc()};
}

TEST(ReplyWatch, FindingsMarkTheRowsOfTheMailsTheyAnswer) {
    ReportModel report;
    for (const QString& url : {u"http://a.example/"_s, u"http://b.example/"_s,
                               u"http://c.example/"_s, u"http://d.example/"_s})
        report.AddResult(url, 1, 1, u"k"_s, 1, 1);
    // Row 0: a first message and a follow-up; rows 1 and 2 one message each; row 3 none.
    report.SetOutreach(0, {.ContactEmail = u"info@a.example"_s,
                           .Sent = {{On(1), u"first.txt"_s, u"<a1@mine.example>"_s, 0},
                                    {On(5), u"again.txt"_s, u"<a2@mine.example>"_s, 1}}});
    report.SetOutreach(1, {.ContactEmail = u"info@b.example"_s,
                           .Sent = {{On(1), u"first.txt"_s, u"<b1@mine.example>"_s, 0}}});
    report.SetOutreach(2, {.ContactEmail = u"info@c.example"_s,
                           .Sent = {{On(1), u"first.txt"_s, u"<c1@mine.example>"_s, 0}}});
    const std::vector<MailboxFinding> findings = {
        {u"<a2@mine.example>"_s, FindingKind::AutomaticReply, On(6), {}},
        {u"<a2@mine.example>"_s, FindingKind::Reply, On(7), {}},
        {u"<a1@mine.example>"_s, FindingKind::Reply, On(8), {}}, // a later reply: the first stays
        {u"<b1@mine.example>"_s, FindingKind::AutomaticReply, On(2), {}},
        {u"<c1@mine.example>"_s, FindingKind::Bounce, On(2), u"550 no such user"_s},
        {u"<c1@mine.example>"_s, FindingKind::Bounce, On(3), u"later"_s},
        {u"<other@mine.example>"_s, FindingKind::Reply, On(2), {}},
    };

    EXPECT_EQ(ApplyFindings(report, findings), (RepliesApplied{.replied = 1, .bounced = 1}));
    EXPECT_EQ(report.Outreach(0).RepliedOn, QDate(2026, 12, 7));
    EXPECT_TRUE(report.Outreach(0).BounceReason.isEmpty());
    EXPECT_TRUE(report.Outreach(1).RepliedOn.isNull()) << "an automatic reply is no reply";
    EXPECT_TRUE(report.Outreach(2).RepliedOn.isNull());
    EXPECT_EQ(report.Outreach(2).BounceReason, u"550 no such user"_s);
    EXPECT_EQ(report.Outreach(3), OutreachHistory{});

    // A second look at the same inbox changes nothing.
    EXPECT_EQ(ApplyFindings(report, findings), RepliesApplied{});
    EXPECT_EQ(report.Outreach(0).RepliedOn, QDate(2026, 12, 7));
}

TEST(ReplyWatch, TheSentMailsOfEveryRowAreMatched) {
    ReportModel report;
    report.AddResult(u"http://a.example/"_s, 1, 1, u"k"_s, 1, 1);
    report.SetOutreach(0, {.ContactEmail = u"info@a.example"_s,
                           .Sent = {{On(1), u"first.txt"_s, u"<a1@mine.example>"_s, 0}}});
    const SentMailIndex ours = SentMailsOf(report);
    EXPECT_EQ(ours.Referenced("<x@elsewhere> <a1@mine.example>"), u"<a1@mine.example>"_s);
    EXPECT_EQ(ours.LatestTo(u"INFO@a.example"_s), u"<a1@mine.example>"_s);
    EXPECT_TRUE(ours.Referenced("<b1@mine.example>").isEmpty());
}

} // namespace
