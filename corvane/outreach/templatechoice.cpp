#include "corvane/outreach/templatechoice.h"

#include "corvane/outreach/messagetemplate.h"

#include <QComboBox>
#include <QFileInfo>
#include <QSignalBlocker>

using namespace Qt::Literals::StringLiterals;

const QString kNoTemplate = u"(None Selected)"_s;

void PopulateTemplates(QComboBox& list, const QString& reportTemplate) {
    const QSignalBlocker quiet(list);
    list.clear();
    list.addItem(kNoTemplate);
    list.addItems(TemplateFiles());
    int selected = 0;
    for (int i = 0; i < list.count(); ++i) {
        if (list.itemText(i).compare(reportTemplate, Qt::CaseInsensitive) == 0) {
            selected = i;
            break;
        }
    }
    if (selected > 0 && !QFileInfo(list.itemText(selected)).isFile())
        selected = 0;
    list.setCurrentIndex(selected);
}
