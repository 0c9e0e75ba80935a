#include "linkcount.h"

#include "pagesift/textroutines.h"

#include <limits>

using namespace Qt::Literals::StringLiterals;

QString LinkCountText(QStringView page) {
    // A marker counts where it first occurs, and not at the page's first character.
    QString startMarker;
    if (page.indexOf(u"about <b>") > 0) {
        startMarker = u"about <b>"_s;
    } else if (page.indexOf(u"did not match any documents.", 0, Qt::CaseInsensitive) > 0) {
        return u"0"_s;
    } else {
        startMarker = u"</b> of <b>"_s;
    }
    return pagesift::StringFromToView(page, startMarker, u"</b>", false, false).toString();
}

std::optional<qint32> ReadCount(QStringView text) {
    const QStringView trimmed = text.trimmed();
    qint64 value = 0;
    bool anyDigit = false;
    for (const QChar c : trimmed) {
        if (c == u',')
            continue;
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > std::numeric_limits<qint32>::max())
            return std::nullopt;
        anyDigit = true;
    }
    if (!anyDigit)
        return std::nullopt;
    return qint32(value);
}
