#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A stand-in for systemctl in a temporary folder: a script that writes each call's
// arguments as a line into its log, answers is-system-running with the given state, and
// fails the command named failing with a message on stderr.
class FakeSystemctl {
public:
    explicit FakeSystemctl(const QString& state, const QString& failing = {});

    QString Folder() const { return folder_.path(); }
    QString Program() const { return folder_.filePath(QStringLiteral("systemctl")); }
    // The calls so far, each its arguments joined by spaces.
    QStringList Calls() const;

private:
    QTemporaryDir folder_;
};
