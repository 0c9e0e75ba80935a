#include "fernwick/http/bodydecoder.h"
#include "qtprinters.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(DecodeBody, FollowsTheDeclaredCharsetThenTheBytes) {
    const struct {
        const char* name;
        QByteArray body;
        QByteArray contentType;
        QString expected;
    } cases[] = {
        {"header charset", QByteArray("caf\xe9"), "text/html; charset=ISO-8859-1", u"caf\u00e9"_s},
        {"header charset in quotes and capitals", QByteArray("caf\xe9"),
         "text/html; Charset=\"windows-1252\"", u"caf\u00e9"_s},
        {"header wins over meta", QByteArray("<meta charset=utf-8>\xe9"),
         "text/html; charset=latin1", u"<meta charset=utf-8>\u00e9"_s},
        {"meta charset", QByteArray("<html><META CHARSET=\"windows-1252\">\x80"), "text/html",
         u"<html><META CHARSET=\"windows-1252\">\u20ac"_s},
        {"meta http-equiv",
         QByteArray("<meta http-equiv=Content-Type content=\"text/html; charset=koi8-r\">\xc1"), "",
         u"<meta http-equiv=Content-Type content=\"text/html; charset=koi8-r\">\u0430"_s},
        {"valid UTF-8 undeclared", QByteArray("gr\xc3\xbcn \xe2\x82\xac"), "text/html",
         u"gr\u00fcn \u20ac"_s},
        {"invalid UTF-8 undeclared is Windows-1252", QByteArray("gr\xfcn \x80"), "",
         u"gr\u00fcn \u20ac"_s},
        {"unknown charset falls back to the bytes", QByteArray("gr\xc3\xbcn"),
         "text/html; charset=no-such-set", u"gr\u00fcn"_s},
        {"invalid bytes for the declared charset are replaced",
         QByteArray("a\xff"
                    "b"),
         "text/html; charset=utf-8", u"a\ufffdb"_s},
        {"line ends untouched", QByteArray("a\nb\r\nc\rd"), "", u"a\nb\r\nc\rd"_s},
        {"empty", QByteArray(), "text/html; charset=utf-8", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DecodeBody(c.body, c.contentType), c.expected) << c.name;
}

TEST(DecodeBody, LooksForTheMetaTagOnlyNearTheTop) {
    const QByteArray late = QByteArray(5000, ' ') + "<meta charset=koi8-r>\xc1";
    EXPECT_TRUE(MetaCharset(late).isEmpty());
    EXPECT_EQ(DecodeBody(late, ""), QString(5000, u' ') + u"<meta charset=koi8-r>\u00c1"_s);
}
