// A campaign's queue: kept in its file beside the report with the journal of its changes
// (records cut short by a crash, a journal older than the file), the next message due
// (follow-ups only to rows without a reply or bounce), and the runner sending to a real
// SMTP server on loopback: reviewed messages, refused addresses, one connection for a run,
// a restart and a crash, follow-ups in their thread, pause, resume and cancel.
#include "corvane/campaign/campaign.h"
#include "corvane/campaign/campaignjournal.h"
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

// The file as this program wrote it before it kept a journal.
TEST_F(CampaignFile, AFileWithoutJournalLoadsAndAStrayJournalBesideItIsIgnored) {
    const QString path = template_(u"old.hvk.campaign"_s, R"(<?xml version="1.0" encoding="UTF-8"?>
<Campaign FirstTemplate="/home/ann/first.txt" Paused="False" Cancelled="False">
    <FollowUp Template="/home/ann/again.txt" Days="4"/>
    <Row URL="http://www.sent.example/" Keyword="blue widgets" Address="a@sent.example" State="Sent" Reason="">
        <Subject>Hello</Subject>
        <Body>Dear sent,
shall we link?</Body>
        <Sent At="2026-12-01T09:00:00.000Z" Template="first.txt" MessageId="&lt;s.0@mine.example&gt;" Step="0"/>
    </Row>
    <Row URL="http://www.new.example/" Keyword="blue widgets" Address="b@new.example" State="Waiting" Reason="">
        <Subject>Hi</Subject>
        <Body>Dear new</Body>
    </Row>
</Campaign>
)");
    Campaign expected;
    expected.FirstTemplate = u"/home/ann/first.txt"_s;
    expected.FollowUps = {{u"/home/ann/again.txt"_s, 4}};
    expected.Rows = {SentRow(u"sent"_s), Row(u"new"_s, u"b@new.example"_s)};
    expected.Rows[0].Address = u"a@sent.example"_s;
    expected.Rows[0].Subject = u"Hello"_s;
    expected.Rows[0].Sent[0].Template = u"first.txt"_s;
    expected.Rows[0].Sent[0].MessageId = u"<s.0@mine.example>"_s;
    expected.Rows[1].Subject = u"Hi"_s;
    expected.Rows[1].Body = u"Dear new"_s;
    EXPECT_EQ(LoadCampaign(path), expected);

    // A journal of another campaign file of that name is not this one's.
    const QString other = folder_.filePath(u"other.campaign"_s);
    CampaignStore store(other);
    ASSERT_EQ(store.Fold(expected), std::nullopt);
    Campaign changed = expected;
    const CampaignEvent skip{CampaignEvent::Kind::Skipped, 1, u"no"_s};
    Apply(changed, skip);
    ASSERT_EQ(store.Record(changed, skip), std::nullopt);
    ASSERT_TRUE(QFile::copy(CampaignJournalFor(other), CampaignJournalFor(path)));
    EXPECT_EQ(LoadCampaign(path), expected);
    EXPECT_EQ(LoadCampaign(other), changed);
}

// A journal of three changes, then what a crash or a power cut may leave of it: the
// changes up to the first record that is not whole are made, never one twice.
TEST_F(CampaignFile, TheJournalReplaysUpToARecordCutShortAndNeverAfterTheFileWasWrittenWhole) {
    Campaign start;
    start.FollowUps = {{u"again.txt"_s, 3}};
    start.Rows = {Row(u"one"_s, u"a@one.example"_s), Row(u"two"_s, u"b@two.example"_s)};
    const CampaignEvent events[] = {
        {CampaignEvent::Kind::Sent, 0, {}, {kFirstSent, u"first.txt"_s, u"<1@mine.example>"_s, 0}},
        {CampaignEvent::Kind::Failed, 1, u"550 no such user\nsaid \"the server\""_s},
        {CampaignEvent::Kind::Paused},
    };
    // The campaign after the first n changes.
    const auto after = [&](int n) {
        Campaign campaign = start;
        for (int i = 0; i < n; ++i)
            Apply(campaign, events[i]);
        return campaign;
    };
    const QString path = folder_.filePath(u"r.hvk.campaign"_s);
    const QString journal = CampaignJournalFor(path);
    // The journal's bytes changed as a crash might leave them.
    struct Case {
        const char* name;
        std::function<void(QByteArray&)> damage;
        int kept; // changes made on loading
    };
    const Case cases[] = {
        {"whole", [](QByteArray&) {}, 3},
        {"last record cut short", [](QByteArray& text) { text.chop(9); }, 2},
        {"last record without its line end", [](QByteArray& text) { text.chop(1); }, 2},
        {"zeros after the records", [](QByteArray& text) { text += QByteArray(512, '\0'); }, 3},
        {"a byte changed in the second record",
         [](QByteArray& text) {
             const qsizetype second = text.indexOf("Failed");
             text[second + 1] = 'A';
         },
         1},
        {"the first line lost", [](QByteArray& text) { text.remove(0, text.indexOf('\n') + 1); },
         0},
    };
    for (const Case& c : cases) {
        CampaignStore store(path);
        ASSERT_EQ(store.Fold(start), std::nullopt);
        for (int i = 0; i < 3; ++i)
            ASSERT_EQ(store.Record(after(i + 1), events[i]), std::nullopt);
        QFile file(journal);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray text = file.readAll();
        c.damage(text);
        file.resize(0);
        file.seek(0);
        file.write(text);
        file.close();
        EXPECT_EQ(LoadCampaign(path), after(c.kept)) << c.name;
    }

    // Written whole, the file holds every change; the journal of before, were it still
    // there (a crash between the two writes), is not replayed on top of it.
    CampaignStore store(path);
    ASSERT_EQ(store.Fold(start), std::nullopt);
    ASSERT_EQ(store.Record(after(1), events[0]), std::nullopt);
    const QString kept = folder_.filePath(u"kept.journal"_s);
    ASSERT_TRUE(QFile::copy(journal, kept));
    ASSERT_EQ(store.Fold(after(1)), std::nullopt);
    ASSERT_TRUE(QFile::remove(journal));
    ASSERT_TRUE(QFile::copy(kept, journal));
    EXPECT_EQ(LoadCampaign(path), after(1));
    EXPECT_EQ(LoadCampaign(path).Rows[0].Sent.size(), 1u);
}

// However many changes a campaign sees, its journal is folded into the file now and then
// and never holds much more than the campaign has rows.
TEST_F(CampaignFile, TheJournalIsFoldedIntoTheFileAsItGrows) {
    Campaign campaign;
    for (int i = 0; i < 300; ++i)
        campaign.Rows.push_back(Row(u"s%1"_s.arg(i), u"w@s%1.example"_s.arg(i)));
    const QString path = folder_.filePath(u"big.hvk.campaign"_s);
    CampaignStore store(path);
    qsizetype longest = 0; // lines, the first naming the file's version
    for (int round = 0; round < 3; ++round)
        for (int i = 0; i < 300; ++i) {
            const CampaignEvent event{CampaignEvent::Kind::Failed, i, u"try %1"_s.arg(round)};
            Apply(campaign, event);
            ASSERT_EQ(store.Record(campaign, event), std::nullopt);
            QFile journal(CampaignJournalFor(path));
            ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
            longest = std::max(longest, journal.readAll().count('\n'));
        }
    EXPECT_EQ(LoadCampaign(path), campaign);
    EXPECT_LE(longest, 1 + 300);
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
    std::chrono::seconds replyTimeout_{10};
    std::function<void(std::function<void()> done)> checkReplies_;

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
        server.replyTimeout = replyTimeout_;
        return server;
    }
    std::unique_ptr<CampaignRunner> runner(Campaign campaign, Pacing pacing = Pacing::Live(0)) {
        CampaignLinks links{
            [this](const QString& address) {
                const auto found = refused_.find(address);
                return found == refused_.end() ? QString() : found->second;
            },
            [this](const QString& url) { return Known(outreach_)(url); },
            [this](const QString& url, const SentMail& mail) { recorded_.emplace_back(url, mail); },
            checkReplies_};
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

// One connection for a run of messages while the server keeps it open; one that takes a few
// messages a connection still gets every message.
TEST_F(Runner, SendsARunOverOneConnectionAndEveryMessageWhenTheServerClosesIt) {
    struct Case {
        const char* name;
        int messagesPerConnection;
        qsizetype connections;
    };
    for (const Case& c : {Case{"kept open", 0, 1}, Case{"421 after two", 2, 3}}) {
        server_.emplace(SmtpTestServer::Options{.messagesPerConnection = c.messagesPerConnection});
        Campaign campaign;
        QStringList addresses;
        for (int i = 0; i < 5; ++i) {
            addresses << u"w@s%1.example"_s.arg(i);
            campaign.Rows.push_back(Row(u"s%1"_s.arg(i), addresses.back()));
        }
        auto sending = runner(campaign);
        ASSERT_TRUE(RunToTheEnd(*sending)) << c.name;
        EXPECT_EQ(recipients(), addresses) << c.name;
        EXPECT_EQ(server_->Events(u"connection"_s).size(), c.connections) << c.name;
        EXPECT_EQ(sending->Progress(), CampaignProgress{.Sent = 5}) << c.name;
    }
}

// The program dies after three rows (no goodbye, nothing more written) in the middle of
// writing one more record; started again, it sends the rest, each message once.
TEST_F(Runner, AfterACrashItGoesOnWhereItStoodSendingNothingTwiceAndLosingNothing) {
    Campaign campaign;
    for (const char* site : {"a", "b", "c", "d", "e"})
        campaign.Rows.push_back(Row(QString::fromLatin1(site), u"w@%1.example"_s.arg(site)));
    refused_[u"w@c.example"_s] = u"The address is on the do-not-contact list."_s;
    {
        auto first = runner(campaign);
        QObject::connect(first.get(), &CampaignRunner::Changed, first.get(), [&first] {
            const CampaignProgress done = first->Progress();
            if (done.Sent + done.Skipped == 3)
                first->Pause();
        });
        first->Start();
        ASSERT_TRUE(WaitUntil([&] { return first->Paused(); }));
    }
    // The last record written again, cut off halfway.
    QFile journal(CampaignJournalFor(file_));
    ASSERT_TRUE(journal.open(QIODevice::ReadOnly));
    const QByteArray text = journal.readAll();
    journal.close();
    const QByteArray last = text.mid(text.lastIndexOf('\n', -2) + 1);
    ASSERT_TRUE(journal.open(QIODevice::WriteOnly | QIODevice::Append));
    journal.write(last.left(last.size() / 2));
    journal.close();

    const QList<QJsonObject> delivered = server_->Events(u"message"_s);
    ASSERT_EQ(delivered.size(), 2);
    Campaign reloaded = LoadCampaign(file_);
    EXPECT_TRUE(reloaded.Paused);
    for (int i : {0, 1}) {
        ASSERT_EQ(reloaded.Rows[size_t(i)].Sent.size(), 1u);
        EXPECT_EQ(reloaded.Rows[size_t(i)].Sent[0].MessageId,
                  delivered[i][u"message_id"_s].toString());
    }
    EXPECT_EQ(reloaded.Rows[2].State, CampaignState::Skipped);
    EXPECT_EQ(reloaded.Rows[3].State, CampaignState::Waiting);

    auto second = runner(reloaded);
    second->Resume();
    ASSERT_TRUE(RunToTheEnd(*second));
    EXPECT_EQ(recipients(), (QStringList{u"w@a.example"_s, u"w@b.example"_s, u"w@d.example"_s,
                                         u"w@e.example"_s}));
    // Finished, the file holds it all by itself.
    ASSERT_TRUE(QFile::remove(CampaignJournalFor(file_)));
    EXPECT_EQ(LoadCampaign(file_), second->Queue());
    EXPECT_EQ(second->Progress(), (CampaignProgress{.Sent = 4, .Skipped = 1}));
}

TEST_F(Runner, ACancelEndsTheSendUnderWayAtOnce) {
    server_.emplace(SmtpTestServer::Options{.stallAfter = 1});
    // Longer than the test waits: only the cancel can end the send.
    replyTimeout_ = std::chrono::seconds(120);
    Campaign campaign;
    campaign.Rows = {Row(u"one"_s, u"a@one.example"_s), Row(u"two"_s, u"b@two.example"_s),
                     Row(u"three"_s, u"c@three.example"_s)};
    auto sending = runner(campaign);
    bool finished = false;
    QObject::connect(sending.get(), &CampaignRunner::Finished, [&] { finished = true; });
    sending->Start();
    ASSERT_TRUE(WaitUntil([&] { return !server_->Events(u"stalled"_s).isEmpty(); }));
    sending->Cancel();
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_EQ(recipients(), QStringList{u"a@one.example"_s});
    const Campaign saved = LoadCampaign(file_);
    EXPECT_TRUE(saved.Cancelled);
    EXPECT_EQ(saved.Rows[1].State, CampaignState::Skipped);
    EXPECT_EQ(saved.Rows[1].Reason, u"The campaign was cancelled."_s);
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

TEST_F(Runner, AFollowUpGoesOnlyAfterARecentLookAtTheMailbox) {
    const struct {
        std::chrono::minutes clockStepPerMessage;
        int looks;
    } cases[] = {
        {std::chrono::minutes(0), 1}, // one look serves the follow-ups right after it
        {std::chrono::minutes(3), 2}, // after two minutes the mailbox is looked at again
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.clockStepPerMessage.count());
        server_.emplace(SmtpTestServer::Options{});
        outreach_.clear();
        QFile::remove(file_);
        QFile::remove(CampaignJournalFor(file_));
        Campaign campaign;
        campaign.FollowUps = {{template_(u"again.txt"_s, "Again\r\n"), 3}};
        campaign.Rows = {SentRow(u"answered"_s), SentRow(u"silent"_s), SentRow(u"quiet"_s)};
        QDateTime now = kFirstSent.addDays(4);
        // The reply to "answered" came in after the last look; the mailbox tells it, later.
        int looks = 0;
        checkReplies_ = [&](std::function<void()> done) {
            ++looks;
            outreach_[u"http://www.answered.example/"_s].RepliedOn = now.date();
            QTimer::singleShot(10, std::move(done));
        };
        auto sending = runner(campaign, Pacing(
                                            0, [&] { return now; }, [] { return 0.0; }));
        QObject::connect(sending.get(), &CampaignRunner::Changed, sending.get(),
                         [&] { now = now.addSecs(60 * c.clockStepPerMessage.count()); });
        ASSERT_TRUE(RunToTheEnd(*sending));
        EXPECT_EQ(recipients(),
                  (QStringList{u"webmaster@silent.example"_s, u"webmaster@quiet.example"_s}));
        EXPECT_EQ(looks, c.looks);
    }
    checkReplies_ = {};
}

TEST_F(Runner, AFollowUpWhoseMailboxLookEndsAfterAPauseWaitsForResume) {
    Campaign campaign;
    campaign.FollowUps = {{template_(u"again.txt"_s, "Again\r\n"), 3}};
    campaign.Rows = {SentRow(u"silent"_s)};
    std::function<void()> lookDone;
    checkReplies_ = [&](std::function<void()> done) { lookDone = std::move(done); };
    auto sending =
        runner(campaign, Pacing(
                             0, [] { return kFirstSent.addDays(4); }, [] { return 0.0; }));
    sending->Start();
    ASSERT_TRUE(WaitUntil([&] { return bool(lookDone); }));
    sending->Pause();
    lookDone();
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(server_->Events(u"message"_s).isEmpty()) << "nothing goes while paused";

    bool finished = false;
    QObject::connect(sending.get(), &CampaignRunner::Finished, [&] { finished = true; });
    sending->Resume();
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_EQ(recipients(), QStringList{u"webmaster@silent.example"_s});
    checkReplies_ = {};
}

TEST_F(Runner, ACampaignWhoseFileCannotBeWrittenPausesUntilItCanAndSendsNothingMeanwhile) {
    file_ = folder_.filePath(u"gone/report.hvk.campaign"_s);
    Campaign campaign;
    campaign.Rows = {Row(u"a"_s, u"a@a.example"_s), Row(u"b"_s, u"b@b.example"_s)};
    auto sending = runner(campaign);
    QStringList failures;
    QObject::connect(sending.get(), &CampaignRunner::SaveFailed,
                     [&](const QString& reason) { failures << reason; });
    sending->Start();
    PumpFor(std::chrono::milliseconds(200));
    EXPECT_TRUE(sending->Paused());
    ASSERT_EQ(failures.size(), 1);
    EXPECT_TRUE(failures[0].contains(u"gone"_s)) << failures[0].toStdString();
    EXPECT_TRUE(server_->Events(u"message"_s).isEmpty());

    ASSERT_TRUE(QDir().mkpath(folder_.filePath(u"gone"_s)));
    bool finished = false;
    QObject::connect(sending.get(), &CampaignRunner::Finished, [&] { finished = true; });
    sending->Resume();
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_EQ(recipients(), (QStringList{u"a@a.example"_s, u"b@b.example"_s}));
    EXPECT_EQ(LoadCampaign(file_), sending->Queue());
}

TEST_F(Runner, MovedToAnotherFileItKeepsItsChangesThereAndLeavesNothingBehind) {
    Campaign campaign;
    campaign.Paused = true;
    campaign.Rows = {Row(u"a"_s, u"a@a.example"_s)};
    auto sending = runner(campaign);
    sending->Start();
    const QString moved = folder_.filePath(u"renamed.hvk.campaign"_s);
    ASSERT_EQ(sending->MoveTo(moved), std::nullopt);
    EXPECT_FALSE(QFile::exists(file_));
    EXPECT_FALSE(QFile::exists(CampaignJournalFor(file_)));
    bool finished = false;
    QObject::connect(sending.get(), &CampaignRunner::Finished, [&] { finished = true; });
    sending->Resume();
    ASSERT_TRUE(WaitUntil([&] { return finished; }));
    EXPECT_EQ(recipients(), QStringList{u"a@a.example"_s});
    EXPECT_EQ(LoadCampaign(moved), sending->Queue());
    EXPECT_FALSE(QFile::exists(file_));
}

} // namespace
