#include "textroutines.h"

#include <algorithm>
#include <bit>
#include <optional>
#include <QVarLengthArray>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pagesift {

namespace {

bool isAsciiLetter(char16_t c) {
    return (c | 0x20) >= u'a' && (c | 0x20) <= u'z';
}

// How often a marker character turns up in a page: the search jumps between
// occurrences of the marker's rarest character, so the fewer the better. Markup
// punctuation and lower-case letters are everywhere; digits, capitals and other signs
// are not.
int commonness(char16_t c) {
    switch (c) {
    case u'<':
    case u'>':
    case u'"':
    case u'/':
    case u'=':
    case u' ':
        return 2;
    default:
        return c >= u'a' && c <= u'z' ? 1 : 0;
    }
}

// The marker's rarest character that matches only itself under the given case
// sensitivity: when case is ignored, an ASCII character that is not a letter, like "<",
// "=" or "3". -1 when there is none.
qsizetype anchorOf(QStringView marker, Qt::CaseSensitivity sensitivity) {
    qsizetype anchor = -1;
    for (qsizetype i = 0; i < marker.size(); ++i) {
        const char16_t c = marker[i].unicode();
        if (sensitivity == Qt::CaseInsensitive && (c >= 0x80 || isAsciiLetter(c)))
            continue;
        if (anchor < 0 || commonness(c) < commonness(marker[anchor].unicode()))
            anchor = i;
    }
    return anchor;
}

// Two texts of one length compared ignoring case: ASCII pairs directly, the rest by
// Qt's case folding.
bool equalCaseless(QStringView a, QStringView b) {
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x == y)
            continue;
        if (x >= 0x80 || y >= 0x80)
            return a.sliced(i).compare(b.sliced(i), Qt::CaseInsensitive) == 0;
        if ((x | 0x20) != (y | 0x20) || !isAsciiLetter(x))
            return false;
    }
    return true;
}

// Two texts of one length compared character by character, in line: most candidates
// differ in their first characters.
bool equalExactly(QStringView a, QStringView b) {
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i])
            return false;
    }
    return true;
}

// The next place of c at or after from, or -1. Markup characters come close together,
// so the first few places are looked at here before the vectorised search, whose call
// costs more than a short look.
qsizetype nextChar(QStringView text, char16_t c, qsizetype from) {
    const qsizetype nearEnd = std::min(text.size(), from + 16);
    for (qsizetype i = from; i < nearEnd; ++i) {
        if (text[i].unicode() == c)
            return i;
    }
    return nearEnd < text.size() ? text.indexOf(QChar(c), nearEnd) : -1;
}

#if defined(__SSE2__)
// Two places of a marker whose characters match only themselves under the given case
// sensitivity (see anchorOf), as far apart as can be: a page rarely holds both at that
// distance, however common each is alone.
struct AnchorPair {
    qsizetype first;
    qsizetype last;
};

std::optional<AnchorPair> anchorPairOf(QStringView marker, Qt::CaseSensitivity sensitivity) {
    const auto matchesOnlyItself = [&](qsizetype i) {
        const char16_t c = marker[i].unicode();
        return sensitivity == Qt::CaseSensitive || (c < 0x80 && !isAsciiLetter(c));
    };
    qsizetype first = 0;
    while (first < marker.size() && !matchesOnlyItself(first))
        ++first;
    qsizetype last = marker.size() - 1;
    while (last > first && !matchesOnlyItself(last))
        --last;
    if (last <= first)
        return std::nullopt;
    return AnchorPair{first, last};
}

// The search by an anchor pair: eight places at a time are tested for both characters
// at once, and only where both stand is the whole marker compared.
qsizetype findByPair(QStringView text, QStringView marker, qsizetype from, AnchorPair pair,
                     Qt::CaseSensitivity sensitivity) {
    const auto matchesAt = [&](qsizetype start) {
        const QStringView candidate = text.sliced(start, marker.size());
        return sensitivity == Qt::CaseSensitive ? equalExactly(candidate, marker)
                                                : equalCaseless(candidate, marker);
    };
    const char16_t* chars = text.utf16();
    const __m128i firstChar = _mm_set1_epi16(short(marker[pair.first].unicode()));
    const __m128i lastChar = _mm_set1_epi16(short(marker[pair.last].unicode()));
    const qsizetype end = text.size() - marker.size(); // the last start that fits
    qsizetype start = from;
    for (; start + 7 <= end; start += 8) {
        const auto load = [&](qsizetype at) {
            return _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + at));
        };
        const __m128i both = _mm_and_si128(_mm_cmpeq_epi16(load(start + pair.first), firstChar),
                                           _mm_cmpeq_epi16(load(start + pair.last), lastChar));
        // Two bits a place.
        for (auto bits = unsigned(_mm_movemask_epi8(both)); bits != 0; bits &= bits - 1) {
            const qsizetype at = start + std::countr_zero(bits) / 2;
            bits &= bits - 1;
            if (matchesAt(at))
                return at;
        }
    }
    for (; start <= end; ++start) {
        if (chars[start + pair.first] == marker[pair.first].unicode() &&
            chars[start + pair.last] == marker[pair.last].unicode() && matchesAt(start))
            return start;
    }
    return -1;
}
#endif

struct Replacement {
    QStringView before;
    QStringView after;
};

// Every replacement in turn over the whole text, each one left to right without
// rescanning what it put in, ignoring case; then the spaces around are trimmed. Every
// text replaced holds the key character exactly once, so the places of the key are
// found once and each replacement looks only there; the places move along as the text
// shrinks, and a key a replacement puts in joins them for the next one. No replacement
// is longer than what it replaces, so the text is rewritten in place behind the search.
QString replaceAll(QString text, QChar key, std::initializer_list<Replacement> replacements) {
    // The places before and after each replacement; the two arrays trade roles by index,
    // as swapping arrays that keep their elements inline would copy them.
    QVarLengthArray<qsizetype, 32> places[2];
    int current = 0;
    for (qsizetype at = text.indexOf(key); at >= 0; at = text.indexOf(key, at + 1))
        places[current].push_back(at);
    for (const Replacement& r : replacements) {
        const QVarLengthArray<qsizetype, 32>& keys = places[current];
        QVarLengthArray<qsizetype, 32>& keysAfter = places[1 - current];
        if (keys.empty())
            break;
        Q_ASSERT(r.after.size() <= r.before.size() && r.before.count(key) == 1);
        const qsizetype offset =
            std::find(r.before.begin(), r.before.end(), key) - r.before.begin();
        // Where the text replaced stands, when it stands at the key and after what was read.
        const auto startAt = [&](qsizetype at, qsizetype read) -> qsizetype {
            const qsizetype start = at - offset;
            const bool found =
                start >= read && start + r.before.size() <= text.size() &&
                equalCaseless(QStringView(text).sliced(start, r.before.size()), r.before);
            return found ? start : -1;
        };
        // Most replacements find nothing: they leave the text and its places alone.
        const auto first = std::find_if(keys.begin(), keys.end(),
                                        [&](qsizetype at) { return startAt(at, 0) >= 0; });
        if (first == keys.end())
            continue;
        QChar* chars = text.data();
        qsizetype write = 0;
        qsizetype read = 0;
        keysAfter.clear();
        keysAfter.append(keys.constData(), first - keys.begin());
        for (auto it = first; it != keys.end(); ++it) {
            const qsizetype at = *it;
            const qsizetype start = it == first ? at - offset : startAt(at, read);
            if (start < 0) {
                keysAfter.push_back(at - (read - write));
                continue;
            }
            write = std::copy(chars + read, chars + start, chars + write) - chars;
            for (qsizetype i = 0; i < r.after.size(); ++i) {
                if (r.after[i] == key)
                    keysAfter.push_back(write + i);
            }
            write = std::copy(r.after.begin(), r.after.end(), chars + write) - chars;
            read = start + r.before.size();
        }
        write = std::copy(chars + read, chars + text.size(), chars + write) - chars;
        text.truncate(write);
        current = 1 - current;
    }
    const QStringView kept = TrimSpaces(text);
    const qsizetype leading = kept.data() - text.constData();
    text.truncate(leading + kept.size());
    text.remove(0, leading);
    return text;
}

} // namespace

qsizetype FindText(QStringView text, QStringView marker, qsizetype from,
                   Qt::CaseSensitivity sensitivity) {
    if (marker.isEmpty())
        return from < text.size() ? from : -1;
#if defined(__SSE2__)
    if (const std::optional<AnchorPair> pair = anchorPairOf(marker, sensitivity))
        return findByPair(text, marker, std::max<qsizetype>(from, 0), *pair, sensitivity);
#endif
    const qsizetype anchor = marker.size() > 1 ? anchorOf(marker, sensitivity) : -1;
    // Over a long text an anchor that turns up everywhere stops the jumps too often; there
    // Qt's skipping search is quicker.
    const bool longSearch = marker.size() > 5 && text.size() - from > 4096;
    if (anchor < 0 || (longSearch && commonness(marker[anchor].unicode()) > 0))
        return text.indexOf(marker, from, sensitivity);
    // Jump from one anchor character to the next (a vectorised character search) and
    // compare the marker around it: far fewer characters are looked at, and none folded,
    // than in a search that hashes or folds every one.
    const char16_t anchorChar = marker[anchor].unicode();
    for (qsizetype at = nextChar(text, anchorChar, std::max<qsizetype>(from, 0) + anchor); at >= 0;
         at = nextChar(text, anchorChar, at + 1)) {
        const qsizetype start = at - anchor;
        if (start + marker.size() > text.size())
            return -1;
        const QStringView candidate = text.sliced(start, marker.size());
        if (sensitivity == Qt::CaseSensitive ? equalExactly(candidate, marker)
                                             : equalCaseless(candidate, marker))
            return start;
    }
    return -1;
}

QList<QStringView> SplitText(QStringView text, QStringView separator,
                             Qt::CaseSensitivity sensitivity) {
    QList<QStringView> pieces;
    if (separator.isEmpty())
        return text.split(separator, Qt::KeepEmptyParts, sensitivity);
    const auto next = [&](qsizetype from) { return FindText(text, separator, from, sensitivity); };
    qsizetype start = 0;
    for (qsizetype at = next(0); at >= 0; at = next(start)) {
        pieces.append(text.sliced(start, at - start));
        start = at + separator.size();
    }
    pieces.append(text.sliced(start));
    return pieces;
}

QStringView StringFromToView(QStringView InText, QStringView FromText, QStringView ToText,
                             bool IncludeFromText, bool CaseSensitive) {
    const auto sensitivity = CaseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const qsizetype start = FindText(InText, FromText, 0, sensitivity);
    if (start < 0)
        return {};
    const qsizetype end = FindText(InText, ToText, start + FromText.size() + 1, sensitivity);
    if (end < 0)
        return {};
    if (IncludeFromText)
        return InText.sliced(start, end - start);
    return InText.sliced(start + FromText.size(), end - start - FromText.size());
}

QString StringFromTo(const QString& InText, const QString& FromText, const QString& ToText,
                     bool IncludeFromText, bool CaseSensitive) {
    return StringFromToView(InText, FromText, ToText, IncludeFromText, CaseSensitive).toString();
}

QString StripFormatTags(QString text) {
    return replaceAll(std::move(text), u'<',
                      {{u"<b>", u""},
                       {u"</b>", u""},
                       {u"<strong>", u""},
                       {u"</strong>", u""},
                       {u"\r\n<br>", u"\r\n"},
                       {u"<br>", u"\r\n"},
                       {u"<font size=-1>", u""},
                       {u"<font size=+0>", u""},
                       {u"</font>", u""}});
}

QString DecodeEntities(QString text) {
    return replaceAll(std::move(text), u'&',
                      {{u"&amp;", u"&"}, {u"&#39;", u"'"}, {u"&nbsp;", u" "}});
}

QStringView TrimSpaces(QStringView text) {
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first] == u' ')
        ++first;
    while (last > first && text[last - 1] == u' ')
        --last;
    return text.sliced(first, last - first);
}

} // namespace pagesift
