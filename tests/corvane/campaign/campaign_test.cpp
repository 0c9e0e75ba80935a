// A campaign's queue: kept in its file beside the report, the next message due (follow-ups
// only to rows without a reply or bounce), and the runner sending to a real SMTP server on
// loopback: reviewed messages, refused addresses, a restart, follow-ups in their thread,
// pause, resume and cancel.
#include "corvane/campaign/campaign.h"
#include "corvane/campaign/campaignrunner.h"
#include "corvane/platform/xmlelement.h"
#include "qtprinters.h"
#include "support/smtpserver.h"
#include "support/waiting.h"

#include <gtest/gtest.h>
#include <map>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTimeZone>

using namespace Qt::Literals::StringLiterals;

namespace {

const QDateTime kFirstSent(QDate(2026, 12, 1), QTime(9, 0), QTimeZone::utc());

CampaignRow Row(const QString& site, const QString& address) {
    return {u"http://www.%1.example/"_s.arg(site), u"blue widgets"_s, address,
            u"Hello %1"_s.arg(site), u"Dear %1,\nshall we link?"_s.arg(site)};
}

CampaignRow SentRow(const QString& site, int followUpsSent = 0) {
    CampaignRow row = Row(site, u"webmaster@%1.example"_s.arg(site));
    row.State = CampaignState::Sent;
    for (int step = 0; step <= followUpsSent; ++step)
        row.Sent.push_back({kFirstSent.addDays(step), u"step.txt"_s,
                            u"<%1.%2@mine.example>"_s.arg(site).arg(step), step});
    return row;
}

// What outreach knows of each site; none of the others.
OutreachLookup Known(std::map<QString, OutreachHistory> sites) {
    return [sites = std::move(sites)](const QString& url) {
        const auto found = sites.find(url);
        return found == sites.end() ? OutreachHistory{} : found->second;
    };
}

class CampaignFile : public testing::Test {
protected:
    QTemporaryDir folder_;
    QString template_(const QString& name, const QByteArray& text) {
        const QString path = folder_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
};

TEST_F(CampaignFile, KeepsEveryRowItsStateAndWhatWasSentAcrossSaveAndLoad) {
    Campaign campaign;
    campaign.FirstTemplate = u"/home/ann/Emails/first.txt"_s;
    campaign.FollowUps = {{u"/home/ann/Emails/again.txt"_s, 4}, {u"/x/last <one>.txt"_s, 9}};
    campaign.Rows = {Row(u"waiting"_s, u"a@waiting.example"_s), SentRow(u"sent"_s, 1)};
    CampaignRow skipped = Row(u"skipped"_s, u"b@skipped.example"_s);
    skipped.State = CampaignState::Skipped;
    skipped.Reason = u"The address is on the do-not-contact list."_s;
    skipped.Body = u"Lines\nwith <markup> & \"quotes\"\n\nand ümlauts"_s;
    campaign.Rows.push_back(skipped);
    CampaignRow failed = Row(u"failed"_s, u"c@failed.example"_s);
    failed.State = CampaignState::Failed;
    failed.Reason = u"The mail server refused the message."_s;
    campaign.Rows.push_back(failed);
    campaign.Paused = true;

    const QString path = CampaignFileFor(folder_.filePath(u"report.hvk"_s));
    EXPECT_EQ(path, folder_.filePath(u"report.hvk.campaign"_s));
    ASSERT_EQ(SaveCampaign(campaign, path), std::nullopt);
    EXPECT_EQ(LoadCampaign(path), campaign);

    EXPECT_TRUE(SaveCampaign(campaign, folder_.filePath(u"missing/folder/x.campaign"_s)));
    EXPECT_THROW(LoadCampaign(folder_.filePath(u"none.campaign"_s)), XmlFileError);
    const QString other = template_(u"other.xml"_s, "<Report/>");
    EXPECT_THROW(LoadCampaign(other), XmlFileError);
}

TEST(NextMessage, FirstMessagesFirstThenTheEarliestFollowUpToRowsWithoutAnswer) {
    Campaign campaign;
    campaign.FollowUps = {{u"a.txt"_s, 3}, {u"b.txt"_s, 7}};
    campaign.Rows = {SentRow(u"replied"_s), SentRow(u"bounced"_s), SentRow(u"silent"_s),
                     SentRow(u"twice"_s, 1), SentRow(u"done"_s, 2)};
    OutreachHistory replied;
    replied.RepliedOn = QDate(2026, 12, 2);
    OutreachHistory bounced;
    bounced.BounceReason = u"550 no such user"_s;
    const OutreachLookup outreach = Known(
        {{u"http://www.replied.example/"_s, replied}, {u"http://www.bounced.example/"_s, bounced}});

    // "silent" is due its first follow-up 3 days after its first message; "twice" had
    // that one and is due its second 7 days after; "done" had both.
    std::optional<DueMessage> next = NextMessage(campaign, outreach);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Row, 2);
    EXPECT_EQ(next->Step, 1);
    EXPECT_EQ(next->At, kFirstSent.addDays(3));
    EXPECT_EQ(ProgressOf(campaign, outreach),
              (CampaignProgress{.Sent = 1 + 1 + 1 + 2 + 3, .Waiting = 2 + 1}));

    campaign.Rows[2].Sent.push_back({kFirstSent.addDays(3), u"a.txt"_s, u"<s1@m.example>"_s, 1});
    next = NextMessage(campaign, outreach);
    ASSERT_TRUE(next);
    // Its second and that of "twice" are both due on day 7: the earlier row goes first.
    EXPECT_EQ(next->Row, 2);
    EXPECT_EQ(next->Step, 2);
    EXPECT_EQ(next->At, kFirstSent.addDays(7));

    // A row still waiting goes before any follow-up, at once.
    campaign.Rows.push_back(Row(u"new"_s, u"w@new.example"_s));
    next = NextMessage(campaign, outreach);
    ASSERT_TRUE(next);
    EXPECT_EQ(next->Row, 5);
    EXPECT_EQ(next->Step, 0);
    EXPECT_FALSE(next->At.isValid());

    campaign.Cancelled = true;
    EXPECT_FALSE(NextMessage(campaign, outreach));
    EXPECT_EQ(ProgressOf(campaign, outreach).Waiting, 0);
}

// A real SMTP server, a scratch folder with templates, and a runner over a campaign.
class Runner : public CampaignFile {
protected:
    std::optional<SmtpTestServer> server_;
    ReportProperties sender_;
    QString file_ = folder_.filePath(u"report.hvk.campaign"_s);
    std::map<QString, OutreachHistory> outreach_;
    std::map<QString, QString> refused_;
    std::vector<std::pair<QString, SentMail>> recorded_;

    void SetUp() override {
        server_.emplace(SmtpTestServer::Options{});
        sender_.EmailFromName = u"Ann Smith"_s;
        sender_.EmailFromAddress = u"ann@mine.example"_s;
        sender_.LinkBackURL = u"http://www.mine.example/"_s;
    }
    SmtpServer server() const {
        SmtpServer server;
        server.host = u"127.0.0.1"_s;
        server.port = server_->port();
        server.replyTimeout = std::chrono::seconds(10);
        return server;
    }
    std::unique_ptr<CampaignRunner> runner(Campaign campaign, Pacing pacing = Pacing::Live(0)) {
        CampaignLinks links{[this](const QString& address) {
                                const auto found = refused_.find(address);
                                return found == refused_.end() ? QString() : found->second;
                            },
                            [this](const QString& url) { return Known(outreach_)(url); },
                            [this](const QString& url, const SentMail& mail) {
                                recorded_.emplace_back(url, mail);
                            }};
        return std::make_unique<CampaignRunner>(std::move(campaign), file_, sender_, server(),
                                                std::move(pacing), std::move(links));
    }
    static bool RunToTheEnd(CampaignRunner& runner) {
        bool finished = false;
        QObject::connect(&runner, &CampaignRunner::Finished, [&finished] { finished = true; });
        runner.Start();
        return WaitUntil([&] { return finished; });
    }
    QStringList recipients() const {
        QStringList to;
        for (const QJsonObject& message : server_->Events(u"message"_s))
            to << message[u"to"_s].toString();
        return to;
    }
};

TEST_F(Runner, SendsEachReviewedMessageSkipsARefusedAddressAndKeepsTheFileUpToDate) {
    Campaign campaign;
    campaign.FirstTemplate = folder_.filePath(u"first.txt"_s);
    campaign.Rows = {Row(u"one"_s, u"webmaster@one.example"_s),
                     Row(u"barred"_s, u"owner@barred.example"_s),
                     Row(u"two"_s, u"info@two.example"_s)};
    campaign.Rows[2].Subject = u"Edited by hand"_s;
    refused_[u"owner@barred.example"_s] = u"The address is on the do-not-contact list."_s;
    auto sending = runner(campaign);
    ASSERT_TRUE(RunToTheEnd(*sending));

    EXPECT_EQ(recipients(), (QStringList{u"webmaster@one.example"_s, u"info@two.example"_s}));
    const QList<QJsonObject> messages = server_->Events(u"message"_s);
    ASSERT_EQ(messages.size(), 2);
    EXPECT_EQ(messages[1][u"subject"_s].toString(), u"Edited by hand"_s);
    EXPECT_EQ(messages[0][u"body"_s].toString().replace(u"\r\n"_s, u"\n"_s),
              u"Dear one,\nshall we link?\n"_s);

    const Campaign saved = LoadCampaign(file_);
    EXPECT_EQ(saved, sending->Queue());
    EXPECT_EQ(saved.Rows[1].State, CampaignState::Skipped);
    EXPECT_EQ(saved.Rows[1].Reason, u"The address is on the do-not-contact list."_s);
    ASSERT_EQ(recorded_.size(), 2u);
    for (int i : {0, 2}) {
        const CampaignRow& row = saved.Rows[size_t(i)];
        EXPECT_EQ(row.State, CampaignState::Sent);
        ASSERT_EQ(row.Sent.size(), 1u);
        const SentMail& mail = row.Sent.front();
        EXPECT_EQ(mail.Template, u"first.txt"_s);
        EXPECT_EQ(mail.Step, 0);
        EXPECT_EQ(mail.MessageId, messages[i / 2][u"message_id"_s].toString());
        EXPECT_TRUE(mail.MessageId.endsWith(u"@mine.example>"_s));
        EXPECT_EQ(recorded_[size_t(i / 2)], std::pair(row.URL, mail));
    }
    EXPECT_EQ(sending->Progress(), (CampaignProgress{.Sent = 2, .Skipped = 1}));
}

TEST_F(Runner, AFailedSendIsKeptWithItsReasonAndTheOthersGoOn) {
    server_.emplace(SmtpTestServer::Options{.refuse = {u"gone@one.example"_s}});
    Campaign campaign;
    campaign.Rows = {Row(u"one"_s, u"gone@one.example"_s), Row(u"two"_s, u"info@two.example"_s)};
    auto sending = runner(campaign);
    ASSERT_TRUE(RunToTheEnd(*sending));
    EXPECT_EQ(recipients(), QStringList{u"info@two.example"_s});
    const CampaignRow& failed = sending->Queue().Rows[0];
    EXPECT_EQ(failed.State, CampaignState::Failed);
    EXPECT_TRUE(failed.Reason.contains(u"no such user"_s)) << failed.Reason.toStdString();
    EXPECT_EQ(sending->Progress(), (CampaignProgress{.Sent = 1, .Failed = 1}));
}

TEST_F(Runner, AfterARestartTheSavedQueueGoesOnAndWhatWasSentIsNotSentAgain) {
    Campaign campaign;
    campaign.Rows = {Row(u"one"_s, u"a@one.example"_s), Row(u"two"_s, u"b@two.example"_s),
                     Row(u"three"_s, u"c@three.example"_s)};
    {
        auto first = runner(campaign);
        // The program ends after the first message went.
        QObject::connect(first.get(), &CampaignRunner::Changed, first.get(),
                         [&first] { first->Pause(); });
        first->Start();
        ASSERT_TRUE(WaitUntil([&] { return first->Paused() && first->NextSendAt().isNull(); }));
    }
    ASSERT_EQ(recipients(), QStringList{u"a@one.example"_s});
    Campaign reloaded = LoadCampaign(file_);
    ASSERT_TRUE(reloaded.Paused);
    reloaded.Paused = false;
    auto second = runner(reloaded);
    ASSERT_TRUE(RunToTheEnd(*second));
    EXPECT_EQ(recipients(),
              (QStringList{u"a@one.example"_s, u"b@two.example"_s, u"c@three.example"_s}));
    EXPECT_EQ(LoadCampaign(file_).Rows[0].Sent, reloaded.Rows[0].Sent);
}

TEST_F(Runner, AFollowUpGoesInTheThreadOnlyToTheRowWithoutReplyOrBounce) {
    const QString again =
        template_(u"again.txt"_s, "Re: <<KEYWORD>>\r\nStill keen on <<PROSPECTSITE>>?\r\n");
    Campaign campaign;
    campaign.FollowUps = {{again, 3}};
    campaign.Rows = {SentRow(u"silent"_s), SentRow(u"replied"_s), SentRow(u"bounced"_s)};
    outreach_[u"http://www.replied.example/"_s].RepliedOn = kFirstSent.date().addDays(1);
    outreach_[u"http://www.bounced.example/"_s].BounceReason = u"mailbox full"_s;
    // The first messages went four days before the clock.
    Pacing pacing(
        0, [] { return kFirstSent.addDays(4); }, [] { return 0.0; });
    auto sending = runner(campaign, std::move(pacing));
    ASSERT_TRUE(RunToTheEnd(*sending));

    const QList<QJsonObject> messages = server_->Events(u"message"_s);
    ASSERT_EQ(messages.size(), 1);
    const QJsonObject& followUp = messages.front();
    EXPECT_EQ(followUp[u"to"_s].toString(), u"webmaster@silent.example"_s);
    EXPECT_EQ(followUp[u"subject"_s].toString(), u"Re: blue widgets"_s);
    EXPECT_EQ(followUp[u"body"_s].toString().trimmed(), u"Still keen on www.silent.example?"_s);
    EXPECT_EQ(followUp[u"in_reply_to"_s].toString(), u"<silent.0@mine.example>"_s);
    EXPECT_EQ(followUp[u"references"_s].toArray(), QJsonArray{u"<silent.0@mine.example>"_s});
    const std::vector<SentMail>& sent = sending->Queue().Rows[0].Sent;
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].Step, 1);
    EXPECT_EQ(sent[1].Template, u"again.txt"_s);
    EXPECT_EQ(sent[1].MessageId, followUp[u"message_id"_s].toString());
    EXPECT_EQ(sent[1].SentAt, kFirstSent.addDays(4));
}

TEST_F(Runner, AFollowUpNotYetDueWaitsAndPauseResumeAndCancelAreKept) {
    Campaign campaign;
    campaign.FollowUps = {{template_(u"again.txt"_s, "Again\r\n"), 3}};
    campaign.Rows = {SentRow(u"early"_s), Row(u"new"_s, u"x@new.example"_s),
                     Row(u"later"_s, u"y@later.example"_s)};
    Pacing pacing(
        0, [] { return kFirstSent.addDays(1); }, [] { return 0.0; });
    auto sending = runner(campaign, std::move(pacing));
    sending->Pause();
    EXPECT_TRUE(LoadCampaign(file_).Paused);
    sending->Start();
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(server_->Events(u"message"_s).isEmpty()) << "nothing goes while paused";

    QObject::connect(sending.get(), &CampaignRunner::Changed, sending.get(), [&] {
        if (!sending->Queue().Rows[1].Sent.empty())
            sending->Cancel();
    });
    bool finished = false;
    QObject::connect(sending.get(), &CampaignRunner::Finished, [&] { finished = true; });
    sending->Resume();
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_EQ(recipients(), QStringList{u"x@new.example"_s});
    const Campaign saved = LoadCampaign(file_);
    EXPECT_TRUE(saved.Cancelled);
    EXPECT_EQ(saved.Rows[2].State, CampaignState::Skipped);
    EXPECT_EQ(saved.Rows[0].Sent.size(), 1u) << "the follow-up was two days away";
    EXPECT_EQ(sending->Progress(), (CampaignProgress{.Sent = 2, .Skipped = 1}));
}

} // namespace
