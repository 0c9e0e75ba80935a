#include "corvane/outreach/outreach.h"

#include "corvane/outreach/frmeditmails.h"
#include "corvane/outreach/frmmailconfig.h"
#include "corvane/report/frmmain.h"

void AttachOutreach(frmMain& results) {
    QObject::connect(&results, &frmMain::MailConfigRequested, &results, [&results] {
        frmMailConfig window(results);
        window.exec();
    });
    QObject::connect(&results, &frmMain::MailTemplateEditorRequested, &results, [&results] {
        frmEditMails window(&results);
        window.exec();
    });
}
