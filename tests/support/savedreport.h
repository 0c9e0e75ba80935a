#pragma once

#include <QString>
#include <QTemporaryDir>

// A saved report of one row ("Linked", http://www.a.example/) in a folder of its own,
// removed with this object.
class SavedReport {
public:
    explicit SavedReport(const QString& name);
    const QString& path() const { return path_; }
    QString folder() const { return folder_.path(); }

private:
    QTemporaryDir folder_;
    QString path_;
};
