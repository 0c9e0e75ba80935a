#include "corvane/linkpages/linkpagegenerator.h"

#include "pagesift/textroutines.h"

#include <QSaveFile>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace linkpages {
namespace {

const QString kLineBreak = u"\r\n"_s;

QStringList MakePerPageChoices() {
    QStringList choices;
    for (int links = 10; links <= 200; links += 10)
        choices << QString::number(links) + u" Links"_s;
    for (int links : {300, 400, 500})
        choices << QString::number(links) + u" Links"_s;
    choices << u"All Links"_s;
    return choices;
}

QString PageLink(const PageOptions& options, int page, const QString& caption) {
    return u"<a href=\""_s + PageFileName(options.prefix, page, options.extension) + u"\">"_s +
           caption + u"</a>"_s;
}

// The repeat section once per selected row, from row `next` on, at most `count` rows;
// `next` moves past the last row examined.
QString LinksOfPage(const QString& section, const std::vector<Row>& rows, std::size_t& next,
                    int count) {
    QString links;
    int taken = 0;
    for (; next < rows.size() && taken < count; ++next) {
        if (!rows[next].selected)
            continue;
        QString block = section;
        block.replace(kLinkURL, SafeAddress(rows[next].url), Qt::CaseSensitive);
        links += kLineBreak + kLineBreak + block;
        ++taken;
    }
    return links;
}

} // namespace

const QStringList& PerPageChoices() {
    static const QStringList choices = MakePerPageChoices();
    return choices;
}

const QStringList& ExtensionChoices() {
    static const QStringList choices{u".html"_s, u".htm"_s, u".asp"_s, u".php"_s};
    return choices;
}

Paging PagingFor(const QString& perPageChoice, int selected) {
    if (perPageChoice.startsWith(u"All"_s))
        return {selected + 5, 1};
    const int perPage = perPageChoice.left(3).trimmed().toInt();
    if (perPage <= 0)
        return {selected + 5, 1};
    return {perPage, selected <= 0 ? 1 : 1 + (selected - 1) / perPage};
}

QString RepeatSection(const QString& templateText) {
    return pagesift::StringFromTo(templateText, kBeginRepeat, kEndRepeat, false, false);
}

QString PageFileName(const QString& prefix, int page, const QString& extension) {
    return prefix + u'-' + QString::number(page) + extension;
}

QString SafeAddress(const QString& address) {
    const QString scheme = QUrl(address.trimmed()).scheme().toLower();
    const bool inert = !scheme.isEmpty() && scheme != u"http"_s && scheme != u"https"_s;
    QString safe;
    safe.reserve(address.size() + 16);
    if (inert)
        safe += u"unsafe:"_s;
    for (const QChar c : address) {
        switch (c.unicode()) {
        case u'&':
            safe += u"&amp;"_s;
            break;
        case u'<':
            safe += u"&lt;"_s;
            break;
        case u'>':
            safe += u"&gt;"_s;
            break;
        case u'"':
            safe += u"&quot;"_s;
            break;
        case u'\'':
            safe += u"&#39;"_s;
            break;
        default:
            safe += c;
        }
    }
    return safe;
}

std::vector<Page> BuildPages(const QString& templateText, const std::vector<Row>& rows,
                             const PageOptions& options) {
    const QString section = RepeatSection(templateText);
    if (section.isEmpty())
        return {};
    int selected = 0;
    for (const Row& row : rows)
        selected += row.selected ? 1 : 0;
    const Paging paging = PagingFor(options.perPageChoice, selected);

    std::vector<Page> pages;
    std::size_t next = 0;
    for (int n = 1; n <= paging.pages; ++n) {
        const QString links = LinksOfPage(section, rows, next, paging.linksPerPage);
        QString text = templateText;
        text.replace(section, links, Qt::CaseInsensitive);
        text.remove(kBeginRepeat, Qt::CaseInsensitive);
        text.remove(kEndRepeat, Qt::CaseInsensitive);
        text.replace(kPreviousPageLink, n > 1 ? PageLink(options, n - 1, u"Previous"_s) : QString(),
                     Qt::CaseInsensitive);
        text.replace(kNextPageLink,
                     n < paging.pages ? PageLink(options, n + 1, u"Next"_s) : QString(),
                     Qt::CaseInsensitive);
        pages.push_back({PageFileName(options.prefix, n, options.extension), text + kLineBreak});
    }
    return pages;
}

std::optional<WriteFailure> WritePages(const QString& folder, const std::vector<Page>& pages) {
    for (const Page& page : pages) {
        const QString path = folder + page.fileName;
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(page.text.toUtf8()) < 0 ||
            !file.commit())
            return WriteFailure{path, file.errorString()};
    }
    return std::nullopt;
}

} // namespace linkpages
