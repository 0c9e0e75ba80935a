#include "corvane/outreach/outreach.h"

#include "corvane/outreach/frmcontactlocator.h"
#include "corvane/outreach/frmeditmails.h"
#include "corvane/outreach/frmmailconfig.h"
#include "corvane/results/frmmain.h"

void AttachOutreach(frmMain& results) {
    AttachContactLocator(results);
    QObject::connect(&results, &frmMain::MailConfigRequested, &results, [&results] {
        frmMailConfig window(results, &results);
        window.exec();
    });
    QObject::connect(&results, &frmMain::MailTemplateEditorRequested, &results, [&results] {
        frmEditMails window(&results);
        window.exec();
    });
}
