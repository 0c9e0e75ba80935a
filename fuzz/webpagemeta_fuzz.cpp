// Feeds arbitrary bytes, read as UTF-8, to WebPageMeta::ParseFromHTML, twice on one
// object: the second parse of the same page finds only keywords it already holds, so the
// list stays as it was; no keyword is empty or held twice.

#include "pagefuzz.h"
#include "pagesift/webpagemeta.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QString html = pagefuzz::Page(data, size);
    pagesift::WebPageMeta meta;
    const bool first = meta.ParseFromHTML(html);
    const pagesift::Long count = meta.MetaKeywordCount();
    const bool second = meta.ParseFromHTML(html);

    pagefuzz::Check(second == first && meta.MetaKeywordCount() == count);
    QSet<QString> seen;
    for (pagesift::Long i = 1; i <= count; ++i) {
        const QString keyword = meta.MetaKeyword(i);
        pagefuzz::Check(!keyword.isEmpty() && !seen.contains(keyword));
        seen.insert(keyword);
    }
    pagefuzz::Check(meta.MetaKeyword(0).isEmpty() && meta.MetaKeyword(count + 1).isEmpty());
    pagefuzz::sink = pagefuzz::sink + std::size_t(seen.size());
    return 0;
}
