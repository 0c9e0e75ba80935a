#pragma once

#include <QString>
#include <QStringList>

// A message template file: the first line is the subject, the rest the body, each line
// ended by CR LF. Variables such as "<<PROSPECTURL>>" stand in both as plain text.
struct MessageTemplate {
    QString Subject;
    QString Body; // lines joined by CR LF

    // Reads the file. One that cannot be read is empty; one without a line break is all
    // subject. A file whose lines end in a bare LF (as editors on Linux write them) splits
    // at its first LF.
    static MessageTemplate Read(const QString& path);
    // Writes the file whole or not at all: the subject, CR LF, the body's lines joined by
    // CR LF, CR LF. Empty when written; otherwise why not.
    QString Write(const QString& path) const;
};

// The folder templates live in (and below): "Emails" in the program's data folder.
QString TemplateFolder();
// Every template under that folder, as full paths: the folder's own first, then those of
// each subfolder.
QStringList TemplateFiles();
// On a first start (the folder holds nothing), copies the sample templates delivered with
// the program into the template folder.
void InstallSampleTemplates(const QString& samplesFolder);
// Where the program's sample templates are: share/corvane/emails beside its bin folder.
QString SampleTemplatesFolder();
