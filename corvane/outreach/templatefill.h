#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

struct ReportProperties;

// What the variables of a message template stand for when it is chosen for one prospect.
struct TemplateValues {
    QString CurrentDate;      // the system's short date
    QString CurrentTime;      // the system's long time
    QString DateTime;         // short date, a space, long time
    QString FromEmailAddress; // the report's sender
    QString FromEmailName;
    QString MyURL;         // the report's linkback URL
    QString ProspectEmail; // the recipient
    QString ProspectURL;   // the prospect's site (its row's URL)
    QString Keyword;       // the row's keyword, without the "Links to: " of a link search
    QString ProspectSite;  // the host name of the prospect's site: "www.them.example"

    static TemplateValues At(const QDateTime& now, const ReportProperties& report,
                             const QString& prospectEmail, const QString& prospectURL,
                             const QString& keyword);
};

// The variables in the order they are replaced: "<<CURRENTDATE>>" first, then
// "<<CURRENTTIME>>", "<<DATETIME>>", "<<FROMEMAILADDRESS>>", "<<FROMEMAILNAME>>", "<<MYURL>>",
// "<<PROSPECTEMAIL>>", "<<PROSPECTURL>>", "<<KEYWORD>>" and "<<PROSPECTSITE>>" last.
const QStringList& TemplateVariables();

// text with every variable replaced, one variable after another in their order, each on
// the result of the one before (so a value that holds a later variable's name has that
// replaced too). Letter case counts.
QString FillTemplate(QString text, const TemplateValues& values);

// The variables that text holds whose values are empty, each with where its value is set:
// "<<MYURL>>: your site's address (File > Set Linkback URL)". In the order of the variables.
QStringList EmptyTemplateFields(const QString& text, const TemplateValues& values);
