#include "sharedtexts.h"

#include <QHashFunctions>

QString SharedTexts::text(QStringView view) {
    if (view.size() > kLongestShared)
        return view.toString();
    QString& slot = slots_[qHash(view) % slots_.size()];
    if (slot != view)
        slot = view.toString();
    return slot;
}

QString SharedTexts::number(qint64 value) {
    if (value >= 0 && value < qint64(smallNumbers_.size())) {
        QString& small = smallNumbers_[std::size_t(value)];
        if (small.isNull())
            small = QString::number(value);
        return small;
    }
    // Written from the last digit back, without an allocation; the magnitude is taken
    // unsigned so that the smallest qint64 has one too.
    std::array<char16_t, 20> digits{};
    auto at = digits.end();
    quint64 magnitude = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        *--at = char16_t(u'0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--at = u'-';
    return text(QStringView(at, digits.end()));
}
