#pragma once

// What the page parser tests share: the hand-made fixture pages, a parse log folder of
// each test's own, and one line per item with every field, so that a mismatch shows the
// whole item.

#include "pagesift/failurelog.h"
#include "pagesift/types.h"

#include <gtest/gtest.h>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <vector>

namespace pagefixtures {

inline QByteArray FixtureBytes(const QString& engine, const QString& name) {
    QFile file(QStringLiteral(PAGE_FIXTURES) + u'/' + engine + u'/' + name);
    if (!file.open(QIODevice::ReadOnly)) {
        ADD_FAILURE() << "cannot read fixture " << engine.toStdString() << '/'
                      << name.toStdString();
        return {};
    }
    return file.readAll();
}

inline QString Fixture(const QString& engine, const QString& name) {
    return QString::fromUtf8(FixtureBytes(engine, name));
}

inline pagesift::Date On(int year, int month, int day) {
    return pagesift::Date::FromDate(QDate(year, month, day));
}

inline QString DateText(pagesift::Date date) {
    if (date == pagesift::Date{})
        return QStringLiteral("undated");
    return date.ToDateTime().date().toString(Qt::ISODate);
}

// Every field of an item, in interface order, joined by " | ".
template <typename Item> QString Describe(const Item& item) {
    QStringList fields;
    if constexpr (requires { item.URL; }) {
        fields << item.Title << item.Text << item.URL;
        if constexpr (requires { item.UpdatedDate; })
            fields << DateText(item.UpdatedDate);
    } else if constexpr (requires { item.TextLine1; }) {
        fields << item.Title << item.TextLine1 << item.TextLine2 << item.URLLine
               << item.DestinationURL;
        if constexpr (requires { item.LocalInfo; })
            fields << item.LocalInfo;
        else
            fields << item.TextLine3;
    } else if constexpr (requires { item.URLLine; }) {
        fields << item.Title << item.Text << item.URLLine << item.DestinationURL;
    } else if constexpr (requires { item.SearchCount; }) {
        fields << QString::number(item.SearchCount) << item.Keyword << item.DataCenter
               << DateText(item.DataDate);
    }
    if constexpr (requires { item.Position; })
        fields << QString::number(item.Position);
    return fields.join(u" | ");
}

template <typename List> QStringList DescribeAll(const List& list) {
    QStringList lines;
    for (pagesift::Long i = 1; i <= list.Count(); ++i) {
        const auto item = list.Items(i);
        lines << (item ? Describe(*item) : QStringLiteral("(no item)"));
    }
    return lines;
}

// Every test writes its parse logs into a temporary folder of its own.
class LogFolderTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.isValid());
        pagesift::SetAppPath(folder_.path());
    }
    void TearDown() override { pagesift::SetAppPath(QString()); }

    QString folder() const { return folder_.path(); }

    // The log's path as a fault message names it: the folder, then the log name as given.
    static QString reportedLogPath(const QString& logName) {
        return pagesift::AppPathWithSlash() + logName;
    }

    QByteArray logBytes(const QString& name) const {
        QFile file(folder_.filePath(name));
        if (!file.open(QIODevice::ReadOnly))
            return "(no log)";
        return file.readAll();
    }

    QStringList logFiles() const { return QDir(folder_.path()).entryList(QDir::Files); }

private:
    QTemporaryDir folder_;
};

} // namespace pagefixtures
