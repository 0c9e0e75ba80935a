#include "corvane/campaign/campaign.h"

#include "corvane/campaign/campaignjournal.h"
#include "corvane/outreach/messagetemplate.h"
#include "corvane/outreach/templatefill.h"
#include "corvane/platform/xmlelement.h"
#include "corvane/report/reportproperties.h"

#include <QFileInfo>
#include <QUuid>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kStates[] = {u"Waiting"_s, u"Sent"_s, u"Skipped"_s, u"Failed"_s};

QString YesNo(bool value) {
    return value ? u"True"_s : u"False"_s;
}

CampaignState StateNamed(const QString& name) {
    for (int i = 0; i < int(std::size(kStates)); ++i)
        if (kStates[i] == name)
            return CampaignState(i);
    return CampaignState::Failed;
}

bool Answered(const OutreachHistory& history) {
    return history.RepliedOn.isValid() || !history.BounceReason.isEmpty();
}

// Whether a row is still to get a follow-up: sent, no reply, no bounce, one left.
bool FollowUpLeft(const Campaign& campaign, const CampaignRow& row,
                  const OutreachLookup& outreach) {
    return row.State == CampaignState::Sent && !row.Sent.empty() &&
           row.Sent.size() <= campaign.FollowUps.size() && !Answered(outreach(row.URL));
}

void AddRow(XmlElement& parent, const CampaignRow& row) {
    XmlElement& element = parent.AddChild(u"Row"_s, {});
    element.SetAttribute(u"URL"_s, row.URL);
    element.SetAttribute(u"Keyword"_s, row.Keyword);
    element.SetAttribute(u"Address"_s, row.Address);
    element.SetAttribute(u"State"_s, kStates[int(row.State)]);
    element.SetAttribute(u"Reason"_s, row.Reason);
    element.AddChild(u"Subject"_s, row.Subject);
    element.AddChild(u"Body"_s, row.Body);
    for (const SentMail& mail : row.Sent) {
        XmlElement& sent = element.AddChild(u"Sent"_s, {});
        sent.SetAttribute(u"At"_s, mail.SentAt.toUTC().toString(Qt::ISODateWithMs));
        sent.SetAttribute(u"Template"_s, mail.Template);
        sent.SetAttribute(u"MessageId"_s, mail.MessageId);
        sent.SetAttribute(u"Step"_s, QString::number(mail.Step));
    }
}

CampaignRow ReadRow(const XmlElement& element) {
    CampaignRow row{element.GetAttribute(u"URL"_s), element.GetAttribute(u"Keyword"_s),
                    element.GetAttribute(u"Address"_s)};
    row.State = StateNamed(element.GetAttribute(u"State"_s));
    row.Reason = element.GetAttribute(u"Reason"_s);
    for (int i = 0; i < element.ChildCount(); ++i) {
        const XmlElement& child = element.Child(i);
        if (child.Name() == u"Subject"_s)
            row.Subject = child.Text();
        else if (child.Name() == u"Body"_s)
            row.Body = child.Text();
        else if (child.Name() == u"Sent"_s)
            row.Sent.push_back(
                {QDateTime::fromString(child.GetAttribute(u"At"_s), Qt::ISODateWithMs),
                 child.GetAttribute(u"Template"_s), child.GetAttribute(u"MessageId"_s),
                 child.GetAttribute(u"Step"_s).toInt()});
    }
    return row;
}

} // namespace

QString CampaignFileFor(const QString& reportPath) {
    return reportPath + u".campaign"_s;
}

bool Fits(const Campaign& campaign, const CampaignEvent& event) {
    switch (event.What) {
    case CampaignEvent::Kind::Sent:
    case CampaignEvent::Kind::Skipped:
    case CampaignEvent::Kind::Failed:
        return event.Row >= 0 && size_t(event.Row) < campaign.Rows.size();
    case CampaignEvent::Kind::Paused:
    case CampaignEvent::Kind::Resumed:
    case CampaignEvent::Kind::Cancelled:
        break;
    }
    return true;
}

void Apply(Campaign& campaign, const CampaignEvent& event) {
    switch (event.What) {
    case CampaignEvent::Kind::Sent: {
        CampaignRow& row = campaign.Rows[size_t(event.Row)];
        row.Sent.push_back(event.Mail);
        row.State = CampaignState::Sent;
        break;
    }
    case CampaignEvent::Kind::Skipped:
    case CampaignEvent::Kind::Failed: {
        CampaignRow& row = campaign.Rows[size_t(event.Row)];
        row.State = event.What == CampaignEvent::Kind::Skipped ? CampaignState::Skipped
                                                               : CampaignState::Failed;
        row.Reason = event.Reason;
        break;
    }
    case CampaignEvent::Kind::Paused:
    case CampaignEvent::Kind::Resumed:
        campaign.Paused = event.What == CampaignEvent::Kind::Paused;
        break;
    case CampaignEvent::Kind::Cancelled:
        campaign.Cancelled = true;
        for (CampaignRow& row : campaign.Rows)
            if (row.State == CampaignState::Waiting) {
                row.State = CampaignState::Skipped;
                row.Reason = u"The campaign was cancelled."_s;
            }
        break;
    }
}

std::optional<QString> SaveCampaign(const Campaign& campaign, const QString& path) {
    // The journal that goes with this file names it by this version.
    const QString version = QUuid::createUuid().toString(QUuid::WithoutBraces);
    XmlElement root(u"Campaign"_s);
    root.SetAttribute(u"Journal"_s, version);
    root.SetAttribute(u"FirstTemplate"_s, campaign.FirstTemplate);
    root.SetAttribute(u"Paused"_s, YesNo(campaign.Paused));
    root.SetAttribute(u"Cancelled"_s, YesNo(campaign.Cancelled));
    for (const FollowUp& followUp : campaign.FollowUps) {
        XmlElement& element = root.AddChild(u"FollowUp"_s, {});
        element.SetAttribute(u"Template"_s, followUp.Template);
        element.SetAttribute(u"Days"_s, QString::number(followUp.Days));
    }
    for (const CampaignRow& row : campaign.Rows)
        AddRow(root, row);
    try {
        root.SaveFile(path);
    } catch (const XmlFileError& error) {
        return error.Description();
    }
    return StartJournal(CampaignJournalFor(path), version);
}

Campaign LoadCampaign(const QString& path) {
    XmlElement root;
    root.LoadFile(path);
    if (root.Name() != u"Campaign"_s)
        throw XmlFileError(u"The file %1 holds no campaign."_s.arg(path));
    Campaign campaign;
    campaign.FirstTemplate = root.GetAttribute(u"FirstTemplate"_s);
    campaign.Paused = root.GetAttribute(u"Paused"_s) == u"True"_s;
    campaign.Cancelled = root.GetAttribute(u"Cancelled"_s) == u"True"_s;
    for (int i = 0; i < root.ChildCount(); ++i) {
        const XmlElement& child = root.Child(i);
        if (child.Name() == u"FollowUp"_s)
            campaign.FollowUps.push_back(
                {child.GetAttribute(u"Template"_s), child.GetAttribute(u"Days"_s).toInt()});
        else if (child.Name() == u"Row"_s)
            campaign.Rows.push_back(ReadRow(child));
    }
    for (const CampaignEvent& event :
         ReadJournal(CampaignJournalFor(path), root.GetAttribute(u"Journal"_s))) {
        if (!Fits(campaign, event))
            break;
        Apply(campaign, event);
    }
    return campaign;
}

FilledMessage FillForRow(const QString& templatePath, const ReportProperties& report,
                         const CampaignRow& row, const QDateTime& now) {
    const MessageTemplate chosen = MessageTemplate::Read(templatePath);
    const TemplateValues values =
        TemplateValues::At(now.toLocalTime(), report, row.Address, row.URL, row.Keyword);
    // Kept with LF line ends, as the review window edits them and as XML keeps them.
    return {FillTemplate(chosen.Subject, values),
            FillTemplate(chosen.Body, values).replace(u"\r\n"_s, u"\n"_s)};
}

std::optional<DueMessage> NextMessage(const Campaign& campaign, const OutreachLookup& outreach) {
    if (campaign.Cancelled)
        return std::nullopt;
    std::optional<DueMessage> next;
    for (int i = 0; i < int(campaign.Rows.size()); ++i) {
        const CampaignRow& row = campaign.Rows[size_t(i)];
        if (row.State == CampaignState::Waiting)
            return DueMessage{i, 0, {}};
        if (!FollowUpLeft(campaign, row, outreach))
            continue;
        const int step = int(row.Sent.size());
        const QDateTime at =
            row.Sent.front().SentAt.addDays(campaign.FollowUps[size_t(step - 1)].Days);
        if (!next || at < next->At)
            next = DueMessage{i, step, at};
    }
    return next;
}

StepMessage MessageFor(const Campaign& campaign, const DueMessage& due,
                       const ReportProperties& report, const QDateTime& now) {
    const CampaignRow& row = campaign.Rows[size_t(due.Row)];
    StepMessage step;
    MailMessage& message = step.Message;
    message = {report.EmailFromName, report.EmailFromAddress, row.Address, row.Subject, row.Body};
    message.messageId = NewMessageId(report.EmailFromAddress);
    const QString path =
        due.Step == 0 ? campaign.FirstTemplate : campaign.FollowUps[size_t(due.Step - 1)].Template;
    step.Template = QFileInfo(path).fileName();
    if (due.Step == 0)
        return step;
    if (!QFileInfo(path).isFile()) {
        step.Error = u"The follow-up template %1 could not be read."_s.arg(path);
        return step;
    }
    const FilledMessage filled = FillForRow(path, report, row, now);
    message.subject = filled.Subject;
    message.body = filled.Body;
    message.inReplyTo = row.Sent.front().MessageId;
    for (const SentMail& earlier : row.Sent)
        message.references << earlier.MessageId;
    return step;
}

CampaignProgress ProgressOf(const Campaign& campaign, const OutreachLookup& outreach) {
    CampaignProgress progress;
    const int followUps = int(campaign.FollowUps.size());
    for (const CampaignRow& row : campaign.Rows) {
        progress.Sent += int(row.Sent.size());
        if (row.State == CampaignState::Failed)
            ++progress.Failed;
        else if (row.State == CampaignState::Skipped)
            ++progress.Skipped;
        if (campaign.Cancelled)
            continue;
        if (row.State == CampaignState::Waiting)
            progress.Waiting += 1 + followUps;
        else if (FollowUpLeft(campaign, row, outreach))
            progress.Waiting += followUps + 1 - int(row.Sent.size());
    }
    return progress;
}
