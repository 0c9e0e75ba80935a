#pragma once

#include <functional>
#include <QString>
#include <QStringView>

// The anchor walk over a fetched page. Pages are plain text here: no HTML parser, no
// entity decoding, no base element. Positions are 0-based.
namespace links {

enum class ScanStep { Continue, Stop };

// Called once per link. href: the value as written in the page, cut before its first
// "#". tag: the opening tag text. element: from the opening tag through its closing
// "</a>" or "</area>" (whichever comes first), or to the end of the page when neither
// follows. tag and element are views into the page and start at the same character;
// element is normally the longer, but a closing marker inside a quoted attribute value
// ends the element inside its tag.
using AnchorVisitor =
    std::function<ScanStep(const QString& href, QStringView tag, QStringView element)>;

// Visits, in page order, every tag whose name begins with "a" in either case (anchors,
// area elements and any other such tag) that carries a usable href: not empty, not a
// bare fragment ("#..."). A tag at the page's very first character is passed over. The
// walk goes on after each tag's end and stops when the visitor says so.
void WalkAnchors(QStringView page, const AnchorVisitor& visitor);

// WalkAnchors without the links that are not web pages: hrefs beginning, in any case,
// with "mailto:", "ftp:", "telnet:", "gopher:" or "javascript:" are not visited.
void ScanAnchors(QStringView page, const AnchorVisitor& visitor);

// The length of the opening tag at the start of text: the number of characters up to
// and including the first ">" outside double quotes (single quotes do not count), or
// text.size() when there is none, so an unclosed tag runs to the end of the text.
qsizetype FindTagEnd(QStringView text);

// The href value of one opening tag, or empty: empty when the tag mentions "nohref"
// anywhere, or when "href" (in any case, possibly the end of a longer attribute name)
// does not occur after the tag's first character or has no "=" after it. Blanks (space,
// tab, CR, LF) after "=" are skipped, but the tag's last character never starts a value,
// so an unclosed tag that ends in "href=x" gives empty. A double-quoted value is the text between
// the quotes (the rest of the tag when the closing quote is missing); any other value runs to the
// first blank or ">", so a single-quoted value keeps its quotes.
QString GetHref(QStringView tag);

} // namespace links
