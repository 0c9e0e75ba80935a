#include "webpagemeta.h"

#include "textlist.h"
#include "textroutines.h"

#include <algorithm>

namespace pagesift {

WebPageMeta::WebPageMeta() : keywords_(1) {}

QString WebPageMeta::MetaKeyword(Long lIndex) const {
    return TextListEntry(keywords_, lIndex);
}

Long WebPageMeta::MetaKeywordCount() const {
    return TextListCount(keywords_);
}

void WebPageMeta::AddMetaKeyword(const QString& keyword) {
    if (std::find(keywords_.begin(), keywords_.end(), keyword) == keywords_.end())
        keywords_.push_back(keyword);
}

bool WebPageMeta::ParseFromHTML(QString& sHTML) {
    const QStringView page(sHTML);
    for (qsizetype s = FindText(page, u"<meta", 0, Qt::CaseInsensitive); s >= 0;
         s = FindText(page, u"<meta", s + 1, Qt::CaseInsensitive)) {
        const qsizetype end = page.indexOf(u'>', s);
        if (end < 0)
            return false; // a tag without its end
        QString tag = page.sliced(s, end - s).toString();
        if (!tag.contains(u'"'))
            tag.replace(u'\'', u'"');
        if (FindText(tag, u"keywords", 0, Qt::CaseInsensitive) < 0)
            continue;
        tag.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
        tag.replace(u'\n', u' ');
        tag.replace(u'\r', u' ');
        tag.replace(u'\t', u' ');
        const QStringView content = StringFromToView(tag, u"content=\"", u"\"", false, false);
        for (QStringView piece : content.tokenize(u',')) {
            if (const QStringView keyword = TrimSpaces(piece); !keyword.isEmpty())
                AddMetaKeyword(keyword.toString());
        }
    }
    return true;
}

} // namespace pagesift
