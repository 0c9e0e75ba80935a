#include "corvane/outreach/templatefill.h"

#include "corvane/report/reportproperties.h"

#include <array>
#include <QLocale>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {
// How a keyword of a search for the sites linking to one shows in a row.
const QString kLinksTo = u"Links to: "_s;
} // namespace

TemplateValues TemplateValues::At(const QDateTime& now, const ReportProperties& report,
                                  const QString& prospectEmail, const QString& prospectURL,
                                  const QString& keyword) {
    const QLocale locale = QLocale::system();
    const QString date = locale.toString(now.date(), QLocale::ShortFormat);
    const QString time = locale.toString(now.time(), QLocale::LongFormat);
    return {date,
            time,
            date + u' ' + time,
            report.EmailFromAddress,
            report.EmailFromName,
            report.LinkBackURL,
            prospectEmail,
            prospectURL,
            keyword.startsWith(kLinksTo) ? keyword.mid(kLinksTo.size()) : keyword,
            QUrl::fromUserInput(prospectURL).host()};
}

const QStringList& TemplateVariables() {
    static const QStringList variables{u"<<CURRENTDATE>>"_s,   u"<<CURRENTTIME>>"_s,
                                       u"<<DATETIME>>"_s,      u"<<FROMEMAILADDRESS>>"_s,
                                       u"<<FROMEMAILNAME>>"_s, u"<<MYURL>>"_s,
                                       u"<<PROSPECTEMAIL>>"_s, u"<<PROSPECTURL>>"_s,
                                       u"<<KEYWORD>>"_s,       u"<<PROSPECTSITE>>"_s};
    return variables;
}

namespace {

// The values in the order of TemplateVariables().
std::array<const QString*, 10> InOrder(const TemplateValues& values) {
    return {&values.CurrentDate,      &values.CurrentTime,   &values.DateTime,
            &values.FromEmailAddress, &values.FromEmailName, &values.MyURL,
            &values.ProspectEmail,    &values.ProspectURL,   &values.Keyword,
            &values.ProspectSite};
}

// Where each variable's value comes from, in the order of TemplateVariables().
const QStringList& ValueSources() {
    static const QStringList sources{
        u"today's date"_s,
        u"the time"_s,
        u"the date and time"_s,
        u"your sender address (From Email Address in Mailing Wizard > Mail Configuration)"_s,
        u"your sender name (Email From Name in Mailing Wizard > Mail Configuration)"_s,
        u"your site's address (File > Set Linkback URL)"_s,
        u"the recipient's address"_s,
        u"the prospect's site (the URL of the selected row of the results list)"_s,
        u"the keyword of the prospect's row"_s,
        u"the host name of the prospect's site (the URL of its row)"_s};
    return sources;
}

} // namespace

QString FillTemplate(QString text, const TemplateValues& values) {
    const auto inOrder = InOrder(values);
    for (qsizetype i = 0; i < TemplateVariables().size(); ++i)
        text.replace(TemplateVariables()[i], *inOrder[size_t(i)], Qt::CaseSensitive);
    return text;
}

QStringList EmptyTemplateFields(const QString& text, const TemplateValues& values) {
    const auto inOrder = InOrder(values);
    QStringList empty;
    for (qsizetype i = 0; i < TemplateVariables().size(); ++i)
        if (inOrder[size_t(i)]->isEmpty() &&
            text.contains(TemplateVariables()[i], Qt::CaseSensitive))
            empty << TemplateVariables()[i] + u": "_s + ValueSources()[i];
    return empty;
}
