#include "pagefixtures.h"
#include "pagesift/webpagemeta.h"
#include "qtprinters.h"

using namespace Qt::Literals::StringLiterals;
using namespace pagefixtures;

namespace {

QStringList keywordsOf(const pagesift::WebPageMeta& meta) {
    QStringList keywords;
    for (pagesift::Long i = 1; i <= meta.MetaKeywordCount(); ++i)
        keywords << meta.MetaKeyword(i);
    EXPECT_EQ(meta.MetaKeyword(0), u""_s);
    EXPECT_EQ(meta.MetaKeyword(meta.MetaKeywordCount() + 1), u""_s);
    return keywords;
}

TEST(WebPageMetaTest, ReadsTheKeywordsOfEveryMetaTagOnce) {
    const struct {
        const char* fixture;
        bool parsed;
        QStringList keywords;
    } cases[] = {
        // Case counts, blanks and repeats do not; a tag in apostrophes reads like one in
        // quotes; a description that mentions keywords gives its content too; line ends
        // and tabs become spaces.
        {"full.html",
         true,
         {u"widgets"_s, u"Widgets"_s, u"blue widgets"_s, u"gadgets"_s, u"gizmos"_s,
          u"Keywords: all about widgets"_s, u"and more"_s, u"widget shop"_s}},
        // A tag without its end stops the parse; what came before stays.
        {"unclosed.html", false, {u"widgets"_s, u"gadgets"_s}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fixture);
        QString html = Fixture(u"meta"_s, QString::fromLatin1(c.fixture));
        pagesift::WebPageMeta meta;

        EXPECT_EQ(meta.ParseFromHTML(html), c.parsed);
        EXPECT_EQ(keywordsOf(meta), c.keywords);

        // A second parse adds only what the list does not hold yet.
        QString other = u"<meta name=keywords content=\"gizmos, sprockets\">"_s;
        EXPECT_TRUE(meta.ParseFromHTML(other));
        const QStringList added = c.keywords.contains(u"gizmos"_s)
                                      ? QStringList{u"sprockets"_s}
                                      : QStringList{u"gizmos"_s, u"sprockets"_s};
        EXPECT_EQ(keywordsOf(meta).mid(c.keywords.size()), added);
    }
}

} // namespace
