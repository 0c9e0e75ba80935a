/*
 * Connects the results window's three link validation signals to handlers that open a modal
 * frmLinkValidate. Each handler first makes sure the report has a link-back address, then checks
 * one row or a list of targets built from the report's items. The window is a local that ShowModal
 * blocks on, so it and its check are gone when the handler returns.
 */
#include "attachvalidation.h"

#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/results/frmmain.h"
#include "corvane/results/frmsetlinkback.h"
#include "corvane/validation/frmlinkvalidate.h"
#include "corvane/validation/linkvalidation.h"

using namespace Qt::Literals::StringLiterals;
using linkvalidation::Target;

namespace {

// Asks for the user's own site address when the report has none; false when there is
// still none.
bool haveLinkBack(frmMain& results) {
    if (results.LinkBackURL.isEmpty()) {
        // The result depends only on what the dialog leaves in LinkBackURL. If it is still empty,
        // the command does nothing.
        frmSetLinkBack dialog(results, &results);
        dialog.exec();
    }
    return !results.LinkBackURL.isEmpty();
}

void searchForLinkToMySite(frmMain& results, int row) {
    if (!haveLinkBack(results))
        return;
    // The row comes from the signal, so it is checked against the report size before URL and
    // LinkedOn read it.
    if (row < 0 || row >= results.Count())
        return;
    frmLinkValidate window(results, results.CrawlerProgram(), &results);
    window.SearchSingle(results.URL(row), results.LinkedOn(row), row);
    window.ShowModal();
}

void validateList(frmMain& results, const std::vector<Target>& targets) {
    frmLinkValidate window(results, results.CrawlerProgram(), &results);
    // Targets become list rows and queued checks in the same order, all before SearchList starts
    // them.
    for (const Target& target : targets)
        window.AddListItem(target);
    window.SearchList();
    window.ShowModal();
}

void spiderContacted(frmMain& results) {
    if (haveLinkBack(results))
        validateList(results, linkvalidation::ContactedTargets(results.Items()));
}

void revalidateKnown(frmMain& results) {
    if (!haveLinkBack(results))
        return;
    const std::vector<Target> targets = linkvalidation::KnownLinkTargets(results.Items());
    // With no targets, no window is opened, and the message explains why.
    if (targets.empty()) {
        messageboxes::Show(&results,
                           {u"None of your items marked as linked have Linked On URLs defined for "
                            u"verification.  If you created these links manually please edit "
                            u"each item to include the valid link URL."_s,
                            u"Link URL Not Defined"_s, messageboxes::Icon::Critical});
        return;
    }
    validateList(results, targets);
}

} // namespace

void AttachValidation(frmMain& results) {
    // The window is also the context object, so these connections end when it is destroyed.
    QObject::connect(&results, &frmMain::LinkSearchRequested, &results,
                     [&results](int row) { searchForLinkToMySite(results, row); });
    QObject::connect(&results, &frmMain::SpiderContactedRequested, &results,
                     [&results] { spiderContacted(results); });
    QObject::connect(&results, &frmMain::RevalidateKnownRequested, &results,
                     [&results] { revalidateKnown(results); });
}
