/*
 * Fills three keyword-suggestion lists, in a fixed order, from the first three "<UL>" blocks of
 * the page. The count and entry accessors read them through TextListCount and TextListEntry. Each
 * list keeps an unused slot 0, so a 1-based index finds its entry directly.
 */
#include "googlesandboxpage.h"

#include "textlist.h"
#include "textroutines.h"

namespace pagesift {

// Each vector starts with one default-constructed text, which is the slot 0 placeholder.
GoogleSandboxPage::GoogleSandboxPage() : specific_(1), similar_(1), additional_(1) {}

QString GoogleSandboxPage::SpecificKeywordSuggestion(Long lIndex) const {
    return TextListEntry(specific_, lIndex);
}

QString GoogleSandboxPage::SimilarKeywordSuggestion(Long lIndex) const {
    return TextListEntry(similar_, lIndex);
}

QString GoogleSandboxPage::AdditionalKeywordSuggestion(Long lIndex) const {
    return TextListEntry(additional_, lIndex);
}

Long GoogleSandboxPage::SpecificKeywordCount() const {
    return TextListCount(specific_);
}

Long GoogleSandboxPage::SimilarKeywordCount() const {
    return TextListCount(similar_);
}

Long GoogleSandboxPage::AdditionalKeywordCount() const {
    return TextListCount(additional_);
}

// Nothing in this parse can fault: it always reads to the end.
bool GoogleSandboxPage::ParseFromHTML(QString& sHTML) {
    for (std::vector<QString>* list : {&specific_, &similar_, &additional_}) {
        // Each search starts at the beginning of sHTML, which is why the blocks already read are
        // deleted before the next search.
        const QString block =
            StringFromTo(sHTML, QStringLiteral("<UL>"), QStringLiteral("</UL>"), false, false);
        // Deleting this list lets the next search reach the next one.
        if (list != &additional_ && !block.isEmpty())
            sHTML.remove(block, Qt::CaseInsensitive);
        // Only lines that begin with exactly "<LI>" are taken, and empty pieces between CR LF
        // pairs are skipped.
        for (QStringView line : QStringView(block).tokenize(u"\r\n")) {
            if (!line.startsWith(u"<LI>"))
                continue;
            QStringView entry = TrimSpaces(line.sliced(4));
            // The entry is cut at the first '<' from index 1 on. For example, "<LI> cheap flights
            // <b>new</b>" gives "cheap flights".
            if (const qsizetype tag = entry.indexOf(u'<', 1); tag > 0)
                entry = TrimSpaces(entry.first(tag));
            list->push_back(entry.toString());
        }
    }
    // Every path through the loop ends here, so the result is always true.
    return true;
}

} // namespace pagesift
