#include "savedreport.h"

#include "corvane/report/reportfile.h"

using namespace Qt::Literals::StringLiterals;

SavedReport::SavedReport(const QString& name) : path_(folder_.filePath(name)) {
    ReportContent report;
    report.Title = u"Results Displayed: 1  Data Collected at: today"_s;
    report.Items.push_back({u"Linked"_s,
                            u"http://www.a.example/"_s,
                            u"5"_s,
                            u"1"_s,
                            u"red"_s,
                            u"50"_s,
                            u"No Data"_s,
                            u"360"_s,
                            {}});
    reportfile::Save(path_, report);
}
