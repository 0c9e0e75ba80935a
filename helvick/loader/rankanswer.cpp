/*
 * Reads the rank from the answer's end after dropping carriage returns and line feeds.
 */
#include "rankanswer.h"

#include <QString>

int RankFromAnswer(QStringView answer) {
    QString text = answer.toString();
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    // Checked before the single last digit, which would read "10" as 0.
    if (text.endsWith(QLatin1String("10"))) {
        return 10;
    }
    if (text.isEmpty()) {
        return 0;
    }
    const char16_t last = text.back().unicode();
    return last >= u'0' && last <= u'9' ? last - u'0' : 0;
}
