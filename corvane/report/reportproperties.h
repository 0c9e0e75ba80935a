#pragma once

#include <QString>
#include <QtGlobal>

// The report's own settings, for mail, link pages and FTP upload, and its file. The
// results window holds them; the windows that send mail, build link pages, upload them
// and check the links read and write them there.
struct ReportProperties {
    QString ReportName = QStringLiteral("Untitled"); // the file; "Untitled" before a save
    QString LinkBackURL;
    QString EmailFromName;
    QString EmailFromAddress;
    qint32 SMTPPort = 0; // until a search or a report sets it
    QString SMTPServer;
    QString SMTPUser;
    QString SMTPPassword;
    QString EmailTemplateFile;
    QString LinksPerPage;
    QString OutputPrefix;
    QString OutputExtension;
    QString LinkPageTemplate;
    QString OutputFolder;
    QString FTPServer;
    QString FTPPort;
    QString FTPUser;
    QString FTPPW;
    QString FTPFolder;

    bool operator==(const ReportProperties&) const = default;
};

// The mail server port of the user's defaults, as a number (25 when it is not one).
qint32 DefaultSMTPPortNumber();

// A new search's report sends mail as the user's defaults say: server, port and sender.
void TakeDefaultMailSettings(ReportProperties& report);
