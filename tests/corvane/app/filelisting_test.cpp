// Listing files and subfolders: the direct entries first, then everything below each
// subfolder in turn; hidden entries included; a link back up is not followed.
#include "corvane/app/filelisting.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

TEST(FileListing, DirectEntriesFirstThenEachSubfolderInTurn) {
    QTemporaryDir root;
    const QString base = root.path();
    for (const QString& folder : {u"a/a1"_s, u"a/a2"_s, u"b"_s, u".hidden"_s})
        ASSERT_TRUE(QDir().mkpath(base + u'/' + folder));
    for (const QString& file : {u"top.txt"_s, u"a/x.txt"_s, u"a/a1/y.txt"_s, u"b/z.TXT"_s,
                                u"b/skip.doc"_s, u".hidden/h.txt"_s}) {
        QFile make(base + u'/' + file);
        ASSERT_TRUE(make.open(QIODevice::WriteOnly));
    }
    ASSERT_TRUE(QFile::link(base, base + u"/b/loop"_s));

    const QStringList folders = ListSubfolders(base + u'/', true);
    ASSERT_EQ(folders.size(), 5) << folders.join(u'|').toStdString();
    QStringList direct = folders.mid(0, 3);
    direct.sort();
    EXPECT_EQ(direct, (QStringList{base + u"/.hidden"_s, base + u"/a"_s, base + u"/b"_s}));
    QStringList below = folders.mid(3);
    below.sort();
    EXPECT_EQ(below, (QStringList{base + u"/a/a1"_s, base + u"/a/a2"_s}));
    EXPECT_EQ(ListSubfolders(base, false), folders.mid(0, 3));

    EXPECT_EQ(ListFiles(base, false, u"*.txt"_s), QStringList{base + u"/top.txt"_s});
    QStringList all = ListFiles(base, true, u"*.txt"_s);
    EXPECT_EQ(all.first(), base + u"/top.txt"_s);
    all.sort();
    EXPECT_EQ(all, (QStringList{base + u"/.hidden/h.txt"_s, base + u"/a/a1/y.txt"_s,
                                base + u"/a/x.txt"_s, base + u"/b/z.TXT"_s, base + u"/top.txt"_s}));
    EXPECT_TRUE(ListFiles(base + u"/missing"_s, true, u"*.txt"_s).isEmpty());
}

} // namespace
