#pragma once

#include "corvane/app/appsettings.h"

#include <QSettings>
#include <QString>

// The "RespectRobotsTxt" setting written for as long as this object lives, then removed
// again (absent, it is on). Tests that assert the pages a window asks for turn it off.
class RobotsTxtSetting {
public:
    explicit RobotsTxtSetting(bool respect) {
        OpenSettings()->setValue(QStringLiteral("RespectRobotsTxt"),
                                 respect ? QStringLiteral("True") : QStringLiteral("False"));
    }
    ~RobotsTxtSetting() { OpenSettings()->remove(QStringLiteral("RespectRobotsTxt")); }
    RobotsTxtSetting(const RobotsTxtSetting&) = delete;
    RobotsTxtSetting& operator=(const RobotsTxtSetting&) = delete;
};
