#pragma once

#include "corvane/app/modmain.h"
#include "corvane/platform/filedialogs.h"

// The file dialog of File > Save Report As..., for ScriptedPrompts::ExpectFile.
inline filedialogs::Request SaveReportAsRequest() {
    using namespace Qt::Literals::StringLiterals;
    return {filedialogs::Kind::Save,          u"Save Report as..."_s,
            AppFolder() + u"Reports"_s,       {},
            u"Helvick Report File (*.HVK)"_s, u"hvk"_s};
}
