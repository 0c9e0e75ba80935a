#include "corvane/linkpages/linkpages.h"

#include "corvane/linkpages/frmlinkpage.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/results/frmmain.h"

using namespace Qt::Literals::StringLiterals;

namespace {

void BuildLinkPages(frmMain& results) {
    std::vector<int> selectedRows = results.grdResults()->SelectedItems();
    const std::size_t selected = selectedRows.size();
    if (selected < 2) {
        messageboxes::Show(
            &results,
            {u"The link builder builds link pages for the selected items in the results list.  "
             u"Currently you only have "_s +
                 QString::number(selected) +
                 u" item(s) selected.  You can select multiple items using CTRL/SHIFT+Click.  "
                 u"Please select more items and run the link builder again."_s,
             u"More Data Required"_s, messageboxes::Icon::Exclamation});
        return;
    }
    frmLinkPage wizard(results, std::move(selectedRows), &results);
    wizard.setWindowTitle(u"Link Page Wizard - "_s + QString::number(selected) +
                          u" Links to Generate"_s);
    wizard.exec();
}

} // namespace

void AttachLinkPages(frmMain& results) {
    QObject::connect(&results, &frmMain::BuildLinkPagesRequested, &results,
                     [&results] { BuildLinkPages(results); });
}
