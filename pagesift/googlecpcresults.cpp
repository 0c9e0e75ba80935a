#include "collections.h"
#include "conversions.h"
#include "parsefault.h"
#include "textroutines.h"

#include <QDateTime>

namespace pagesift {

namespace {

// The cell text is what lies between a line's first '>' and the next '<', trimmed.
QStringView cellText(QStringView line) {
    return TrimSpaces(StringFromToView(line, u">", u"<", false, false));
}

QStringView lineAt(const QList<QStringView>& lines, qsizetype index) {
    if (index >= lines.size())
        throw ParseFault{QString::fromUtf16(fault::kSubscriptOutOfRange)};
    return lines[index];
}

} // namespace

bool GoogleCPCResults::ParseFromHTML(QString& sHTML) {
    try {
        const QList<QStringView> rows = QStringView(sHTML).split(
            u"<tr valign=center bgColor=#", Qt::KeepEmptyParts, Qt::CaseInsensitive);
        // Piece 0 precedes the table, piece 1 is its heading row.
        for (qsizetype i = 2; i < rows.size(); ++i) {
            const QList<QStringView> lines = rows[i].split(u"\r\n");
            const QString keyword = cellText(lineAt(lines, 1)).toString();
            const QStringView cpc = cellText(lineAt(lines, 5));
            QString clicks = cellText(lineAt(lines, 3)).toString();
            // Removing "&lt;" lets a value shown as "&lt;0.1" be read as the number 0.1.
            clicks.remove(QStringLiteral("&lt;"), Qt::CaseInsensitive);
            double clickCount = ConvertNumber(clicks);
            // Any click count below 0.2 is stored as 0.1, so 0 and 0.15 both become 0.1.
            if (clickCount < 0.2)
                clickCount = 0.1;
            Add(std::make_shared<GoogleCPCResultItem>(
                GoogleCPCResultItem{.Keyword = keyword,
                                    .Clicks = clickCount,
                                    .CPC = ConvertNumber(cpc),
                                    .DataDate = Date::FromDateTime(QDateTime::currentDateTime())}));
        }
    } catch (const ParseFault& fault) {
        parseErrorDetails_ = fault.description;
        return false;
    }
    // A successful parse clears the details of an earlier failure.
    parseErrorDetails_.clear();
    return true;
}

} // namespace pagesift
