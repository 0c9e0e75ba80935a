/*
 * Tests XmlElement's file round trips. A tree saved and loaded back keeps its names, text,
 * children and attribute order. A streaming save builds each child through a fill callback, and a
 * streaming load hands each top-level child to a callback. Malformed, missing or oversized input
 * throws XmlFileError, whose description names a line, and the tree stays as it was. A save that
 * cannot be written throws and leaves the old file in place. The fixture gives each test its own
 * temporary folder, removed with the fixture.
 */
#include "corvane/platform/xmlelement.h"
#include "qtprinters.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

class XmlElementTest : public testing::Test {
protected:
    // Joins the name onto this test's temporary folder, so no test touches files outside it.
    QString path(const QString& name) const { return QDir(folder_.path()).filePath(name); }
    void writeBytes(const QString& name, const QByteArray& bytes) {
        // The QFile closes when it leaves scope, so the bytes are on disk before a later LoadFile
        // reads them.
        QFile file(path(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QTemporaryDir folder_;
};

TEST_F(XmlElementTest, SavedTreesLoadBackWithEveryNameValueAndOrder) {
    XmlElement root(u"CorvaneReport"_s);
    root.SetAttribute(u"Version"_s, u"0.1"_s);
    root.SetAttribute(u"Title"_s, u"Results Displayed: 2  Data Collected at: 12/13/26 1:05 AM"_s);
    root.SetAttribute(u"Version"_s, u"0.2"_s); // keeps its first place
    const QString awkward = u"a \"quoted\" & <tagged> 'text'\nline two\ttabbed — Grüße"_s;
    XmlElement& added = root.AddChild(u"ResultItem"_s, QString());
    added.SetAttribute(u"URL"_s, u"http://www.a.example/?a=1&b=2"_s);
    added.SetAttribute(u"Keyword"_s, awkward);
    // An empty value still counts as an attribute, so it must be saved and read back as present,
    // not dropped.
    added.SetAttribute(u"LinkedOn"_s, QString());
    // Taken before any more children are added, this holds URL, Keyword and LinkedOn in that
    // order, for comparison with the reloaded first child.
    const auto firstAttributes = added.Attributes();
    // AddChild returns a reference to the new child, so the chained call puts Nested under Other,
    // not under the root.
    root.AddChild(u"Other"_s, u"some text"_s).AddChild(u"Nested"_s, QString());
    root.AddChild(u"ResultItem"_s, QString()).SetAttribute(u"URL"_s, u"http://www.b.example/"_s);
    root.SaveFile(path(u"report.hvk"_s));

    XmlElement loaded;
    loaded.LoadFile(path(u"report.hvk"_s));
    EXPECT_EQ(loaded.Name(), u"CorvaneReport"_s);
    EXPECT_EQ(loaded.Attributes(), root.Attributes());
    ASSERT_EQ(loaded.ChildCount(), 3);
    EXPECT_EQ(loaded.Child(0).Name(), u"ResultItem"_s);
    EXPECT_EQ(loaded.Child(0).Attributes(), firstAttributes);
    EXPECT_EQ(loaded.Child(0).GetAttribute(u"Keyword"_s), awkward);
    // An attribute that is absent reads as an empty string rather than throwing.
    EXPECT_EQ(loaded.Child(0).GetAttribute(u"Missing"_s), QString());
    EXPECT_EQ(loaded.Child(1).Text(), u"some text"_s);
    ASSERT_EQ(loaded.Child(1).ChildCount(), 1);
    EXPECT_EQ(loaded.Child(1).Child(0).Name(), u"Nested"_s);
    EXPECT_EQ(loaded.Child(2).GetAttribute(u"URL"_s), u"http://www.b.example/"_s);
    // Asking for the child whose index equals the count throws std::out_of_range.
    EXPECT_THROW(loaded.Child(3), std::out_of_range);
}

// A long document written and read a child at a time: no child carries anything of the
// one filled or read before it, and the root's own attributes and children come first.
TEST_F(XmlElementTest, ChildrenWrittenAndReadOneAtATimeAreEachTheirOwn) {
    XmlElement root(u"CorvaneReport"_s);
    root.SetAttribute(u"Title"_s, u"t"_s);
    // Header is the root's own child, so it comes first and the three filled children become
    // children 1 to 3.
    root.AddChild(u"Header"_s, u"first"_s);
    // Called once per index 0 to 2. Only index 0 gets a URL, text and a nested child, so the
    // checks on children 2 and 3 show that nothing from an earlier fill carries over.
    const auto fill = [](int index, XmlElement& child) {
        child.SetName(index == 1 ? u"Other"_s : u"ResultItem"_s);
        if (index == 0) {
            child.SetAttribute(u"URL"_s, u"http://a.example/"_s);
            child.SetText(u"text of the first"_s);
            child.AddChild(u"Nested"_s, {});
        }
        child.SetAttribute(u"Index"_s, QString::number(index));
    };
    // 3 is how many children fill is asked for, after the root's own Header.
    root.SaveFile(path(u"streamed.hvk"_s), 3, fill);

    XmlElement whole;
    whole.LoadFile(path(u"streamed.hvk"_s));
    ASSERT_EQ(whole.ChildCount(), 4);
    EXPECT_EQ(whole.Child(0).Text(), u"first"_s);
    EXPECT_EQ(whole.Child(1).ChildCount(), 1);
    for (int i = 2; i < 4; ++i) {
        // Only the Index attribute, so none of index 0's URL leaked in.
        EXPECT_EQ(whole.Child(i).Attributes().size(), 1u) << i;
        EXPECT_EQ(whole.Child(i).Text(), QString()) << i;
        EXPECT_EQ(whole.Child(i).ChildCount(), 0) << i;
    }
    EXPECT_EQ(whole.Child(2).Name(), u"Other"_s);

    XmlElement streamed;
    QStringList taken;
    // Each top-level child is handed over as it is read. Header has no Index, which gives the
    // empty middle field in "Header::0". Index 0's Nested child shows up as a count of 1.
    streamed.LoadFile(path(u"streamed.hvk"_s), [&taken](const XmlElement& child) {
        taken << child.Name() + u":"_s + child.GetAttribute(u"Index"_s) + u":"_s +
                     QString::number(child.ChildCount());
    });
    EXPECT_EQ(taken, (QStringList{u"Header::0"_s, u"ResultItem:0:1"_s, u"Other:1:0"_s,
                                  u"ResultItem:2:0"_s}));
    EXPECT_EQ(streamed.Attributes(), root.Attributes());
    // A streaming load keeps the root's name and attributes but adds no children to the tree.
    EXPECT_EQ(streamed.ChildCount(), 0);

    // A fault after some children fails all the same, and the tree stays as it was.
    writeBytes(u"cut"_s, "<CorvaneReport A=\"1\"><ResultItem/><ResultItem/><ResultItem");
    int handed = 0;
    EXPECT_THROW(streamed.LoadFile(path(u"cut"_s), [&handed](const XmlElement&) { ++handed; }),
                 XmlFileError);
    EXPECT_EQ(handed, 2);
    EXPECT_EQ(streamed.Attributes(), root.Attributes());
}

TEST_F(XmlElementTest, AFileThatIsNoXmlDocumentFailsAndLeavesTheTreeAsItWas) {
    const std::pair<const char*, QByteArray> files[] = {
        {"empty", QByteArray()},
        {"text", "this is not xml"},
        {"truncated", R"(<?xml version="1.0"?><CorvaneReport Title="x"><ResultItem URL=")"},
        {"unclosed", "<CorvaneReport><ResultItem></CorvaneReport>"},
        {"two roots", "<CorvaneReport/><CorvaneReport/>"},
        {"undeclared entity", "<CorvaneReport Title=\"&ext;\"/>"},
        {"nested without end", QByteArray("<a>").repeated(100000)},
        {"nested too deeply", QByteArray("<a>").repeated(300) + QByteArray("</a>").repeated(300)},
    };
    // A named tree with one attribute is the state each failed load must leave untouched.
    XmlElement tree(u"Kept"_s);
    tree.SetAttribute(u"A"_s, u"1"_s);
    for (const auto& [name, bytes] : files) {
        writeBytes(QString::fromLatin1(name), bytes);
        try {
            tree.LoadFile(path(QString::fromLatin1(name)));
            ADD_FAILURE() << name << " loaded";
        } catch (const XmlFileError& error) {
            // Even an empty file must give a description that names a line.
            EXPECT_TRUE(error.Description().contains(u"line"_s))
                << error.Description().toStdString();
        }
        EXPECT_EQ(tree.Name(), u"Kept"_s) << name;
        EXPECT_EQ(tree.GetAttribute(u"A"_s), u"1"_s) << name;
    }
    EXPECT_THROW(tree.LoadFile(path(u"missing.hvk"_s)), XmlFileError);

    // As deep as a report ever needs, and more, still loads.
    writeBytes(u"deep"_s, QByteArray("<a>").repeated(200) + QByteArray("</a>").repeated(200));
    tree.LoadFile(path(u"deep"_s));
    // The outermost of the 200 nested elements becomes the root, so it has exactly one child.
    EXPECT_EQ(tree.ChildCount(), 1);
}

TEST_F(XmlElementTest, ASaveThatCannotBeWrittenFailsAndKeepsTheOldFile) {
    // The folder does not exist, so the save throws instead of creating it.
    EXPECT_THROW(XmlElement(u"CorvaneReport"_s).SaveFile(path(u"no/such/folder/report.hvk"_s)),
                 XmlFileError);

    writeBytes(u"report.hvk"_s, "<CorvaneReport Title=\"old\"/>");
    const QString target = path(u"report.hvk"_s);
    // A folder the saver cannot write its temporary file into.
    ASSERT_TRUE(QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::ExeOwner));
    // Returns whether the save was refused. Write permission is restored on the next statement,
    // before any check or skip, so the temporary folder can still be removed.
    const bool refused = [&] {
        try {
            XmlElement(u"CorvaneReport"_s).SaveFile(target);
            return false;
        } catch (const XmlFileError&) {
            return true;
        }
    }();
    QFile::setPermissions(folder_.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // With rights that bypass folder permissions the save succeeds, and the rest of the test would
    // prove nothing.
    if (!refused)
        GTEST_SKIP() << "running with rights that ignore folder permissions";
    XmlElement old;
    // The old title is still there, so a failed save left the existing file as it was.
    old.LoadFile(target);
    EXPECT_EQ(old.GetAttribute(u"Title"_s), u"old"_s);
}

// An element with more attributes than any report has is refused before the XML reader
// sees it (its duplicate check would take minutes over 100,000); up to the limit loads.
TEST_F(XmlElementTest, AnElementWithTooManyAttributesIsRefused) {
    auto element = [](int attributes) {
        QByteArray tag = "<?xml version=\"1.0\"?>\n<!-- a=\"1\" b=\"2\" -->\n<CorvaneReport";
        for (int i = 0; i < attributes; ++i)
            tag += " a" + QByteArray::number(i) + "=\"x=y\"";
        return tag + "/>";
    };
    // Exactly the limit must still load.
    writeBytes(u"limit.hvk"_s, element(XmlElement::kMaxAttributes));
    XmlElement loaded;
    loaded.LoadFile(path(u"limit.hvk"_s));
    EXPECT_EQ(loaded.Attributes().size(), std::size_t(XmlElement::kMaxAttributes));

    writeBytes(u"crowded.hvk"_s, element(100000));
    try {
        loaded.LoadFile(path(u"crowded.hvk"_s));
        ADD_FAILURE() << "loaded";
    } catch (const XmlFileError& error) {
        EXPECT_EQ(error.Description(),
                  path(u"crowded.hvk"_s) + u", line 3: an element with more than 64 attributes"_s);
    }
    // The refused load leaves the attributes from the earlier load at the limit in place.
    EXPECT_EQ(loaded.Attributes().size(), std::size_t(XmlElement::kMaxAttributes));
}

} // namespace
