#pragma once

#include <optional>
#include <QString>
#include <QStringList>
#include <vector>

// Turns the selected rows of a report into numbered link pages from a template: the
// template's repeat section is written once per partner, the pages are chained by
// previous and next links, and each page is written into the output folder.
namespace linkpages {

inline const QString kBeginRepeat = QStringLiteral("%%BEGINREPEATLINKS%%");
inline const QString kEndRepeat = QStringLiteral("%%ENDREPEATLINKS%%");
inline const QString kLinkURL = QStringLiteral("%%LINKURL%%");
inline const QString kPreviousPageLink = QStringLiteral("%%PREVIOUSPAGELINK%%");
inline const QString kNextPageLink = QStringLiteral("%%NEXTPAGELINK%%");

// The 24 choices of links per page: "10 Links" to "200 Links" in tens, "300 Links",
// "400 Links", "500 Links", "All Links".
const QStringList& PerPageChoices();
// The extensions offered: ".html", ".htm", ".asp", ".php".
const QStringList& ExtensionChoices();

struct Paging {
    int linksPerPage = 0;
    int pages = 0;
};
// Links per page and page count for selected rows and a per-page choice: "All..." puts
// every row on one page; otherwise the number the choice begins with.
Paging PagingFor(const QString& perPageChoice, int selected);

// The text strictly between the first begin marker and the next end marker (letter case
// ignored); empty when either is missing or nothing lies between them.
QString RepeatSection(const QString& templateText);

// "<prefix>-<n><extension>".
QString PageFileName(const QString& prefix, int page, const QString& extension);

// The address as it may stand inside HTML text and attributes: &, <, >, " and ' as
// entities, and an address of any scheme but http and https made inert ("unsafe:" in
// front), so that an address from the web cannot put markup or script into the pages.
QString SafeAddress(const QString& address);

struct Row {
    QString url;
    bool selected = false;
};

struct PageOptions {
    QString perPageChoice;
    QString prefix;
    QString extension;
};

struct Page {
    QString fileName;
    QString text; // ends with CR LF
};

// The pages for the rows (in display order), built from the template; empty when the
// template has no repeat section.
std::vector<Page> BuildPages(const QString& templateText, const std::vector<Row>& rows,
                             const PageOptions& options);

// Writes each page into the folder (ending in "/"), each file whole or not at all. Stops
// at the first page that cannot be written: its path and the reason, nothing on success.
struct WriteFailure {
    QString path;
    QString reason;
};
std::optional<WriteFailure> WritePages(const QString& folder, const std::vector<Page>& pages);

} // namespace linkpages
