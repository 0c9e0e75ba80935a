/*
 * On unless the trimmed value is "False" in any letter case or exactly "0"; the settings are read
 * afresh on every call.
 */
#include "corvane/app/robotssetting.h"

#include "corvane/app/appsettings.h"

#include <QSettings>

using namespace Qt::Literals::StringLiterals;

bool RespectRobotsTxt() {
    const QString text = OpenSettings()->value(u"RespectRobotsTxt"_s).toString().trimmed();
    return text.compare(u"False"_s, Qt::CaseInsensitive) != 0 && text != u"0"_s;
}
