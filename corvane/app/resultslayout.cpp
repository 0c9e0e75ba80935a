/*
 * Keeps the results window's layout in the "ResultsWindow" group of the settings file, each call
 * opening its own settings object. Save writes every field as text (the geometry as Base64, the
 * widths joined by spaces) and Load reads that text back.
 */
#include "corvane/app/resultslayout.h"

#include "corvane/app/appsettings.h"

#include <QSettings>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kGroup = u"ResultsWindow"_s;

} // namespace

ResultsLayout ResultsLayout::Load() {
    const std::unique_ptr<QSettings> settings = OpenSettings();
    settings->beginGroup(kGroup);
    ResultsLayout layout;
    layout.Geometry = QByteArray::fromBase64(settings->value(u"Geometry"_s).toString().toLatin1());
    // The widths come back from one space-separated text such as "1440 2880 720"; SkipEmptyParts
    // lets doubled spaces through, and an absent value gives no widths at all.
    for (const QString& width :
         settings->value(u"ColumnWidths"_s).toString().split(u' ', Qt::SkipEmptyParts)) {
        bool ok = false;
        const int twips = width.toInt(&ok);
        // One unreadable or negative width, as in "1440 -5", throws away the whole layout,
        // geometry and sort included, and Load gives the defaults.
        if (!ok || twips < 0)
            return {};
        layout.ColumnWidths << twips;
    }
    layout.SortColumn = settings->value(u"SortColumn"_s, -1).toInt();
    layout.SortOrder = settings->value(u"SortOrder"_s, 0).toInt();
    return layout;
}

void ResultsLayout::Save() const {
    const std::unique_ptr<QSettings> settings = OpenSettings();
    settings->beginGroup(kGroup);
    settings->setValue(u"Geometry"_s, QString::fromLatin1(Geometry.toBase64()));
    QStringList widths;
    for (const int width : ColumnWidths)
        widths << QString::number(width);
    settings->setValue(u"ColumnWidths"_s, widths.join(u' '));
    settings->setValue(u"SortColumn"_s, SortColumn);
    settings->setValue(u"SortOrder"_s, SortOrder);
}
