#include "corvane/outreach/templatefill.h"

#include "corvane/report/reportproperties.h"

#include <QLocale>

using namespace Qt::Literals::StringLiterals;

TemplateValues TemplateValues::At(const QDateTime& now, const ReportProperties& report,
                                  const QString& prospectEmail, const QString& prospectURL) {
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
            prospectURL};
}

const QStringList& TemplateVariables() {
    static const QStringList variables{u"<<CURRENTDATE>>"_s,   u"<<CURRENTTIME>>"_s,
                                       u"<<DATETIME>>"_s,      u"<<FROMEMAILADDRESS>>"_s,
                                       u"<<FROMEMAILNAME>>"_s, u"<<MYURL>>"_s,
                                       u"<<PROSPECTEMAIL>>"_s, u"<<PROSPECTURL>>"_s};
    return variables;
}

QString FillTemplate(QString text, const TemplateValues& values) {
    const QString* inOrder[] = {&values.CurrentDate,      &values.CurrentTime,   &values.DateTime,
                                &values.FromEmailAddress, &values.FromEmailName, &values.MyURL,
                                &values.ProspectEmail,    &values.ProspectURL};
    for (qsizetype i = 0; i < TemplateVariables().size(); ++i)
        text.replace(TemplateVariables()[i], *inOrder[i], Qt::CaseSensitive);
    return text;
}
