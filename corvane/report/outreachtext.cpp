/*
 * Builds a vector of labelled lines, appending each part only when the history holds it: a
 * non-empty contact, one line per sent mail in stored order, a non-null reply day and a non-empty
 * bounce reason. Dates go through the current locale's short format, and a mail's time is
 * converted to local time first.
 */
#include "outreachtext.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

std::vector<HistoryLine> DescribeOutreach(const OutreachHistory& outreach) {
    std::vector<HistoryLine> lines;
    if (!outreach.ContactEmail.isEmpty())
        lines.push_back({u"Contact:"_s, outreach.ContactEmail});
    for (const SentMail& mail : outreach.Sent) {
        // Step 0 reads "first message"; step 2 reads "follow-up 2".
        const QString step = mail.Step == 0 ? u"first message"_s : u"follow-up %1"_s.arg(mail.Step);
        lines.push_back(
            {u"Mail sent:"_s, u"%1, %2, %3"_s.arg(QLocale().toString(mail.SentAt.toLocalTime(),
                                                                     QLocale::ShortFormat),
                                                  mail.Template, step)});
    }
    if (!outreach.RepliedOn.isNull())
        lines.push_back(
            {u"Replied on:"_s, QLocale().toString(outreach.RepliedOn, QLocale::ShortFormat)});
    if (!outreach.BounceReason.isEmpty())
        lines.push_back({u"Bounced:"_s, outreach.BounceReason});
    return lines;
}
