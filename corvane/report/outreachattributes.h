#pragma once

#include "reportitem.h"

#include <QString>
#include <utility>
#include <vector>

class XmlElement;

// A row's outreach history as attributes of its "ResultItem" element: ContactEmail,
// MailsSent, RepliedOn as "yyyy-MM-dd" and BounceReason. MailsSent holds the mails oldest
// first, separated by spaces, each as "sent;step;template;message-id": sent in UTC as
// ISO 8601 ("2026-12-01T09:30:00Z", with milliseconds when it has them), step a whole
// number from 0. In the template and the Message-ID, "%", ";", the space and the control
// characters stand as "%" and two hex digits ("%20"), so any Message-ID comes back as it
// was. Only what the history holds is written.
namespace outreachattributes {

// Adds the history's attributes to a row's element; nothing for an empty history.
void Write(const OutreachHistory& outreach, XmlElement& element);

// The history in a row element's attributes; others are passed over. A value that cannot
// be read is left out on its own (a bad mail of MailsSent goes, the others stay); the
// rest is taken.
OutreachHistory Read(const std::vector<std::pair<QString, QString>>& attributes);

} // namespace outreachattributes
