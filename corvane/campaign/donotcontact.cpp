/*
 * Keeps the entries in two sets: kept texts with an '@' are addresses, the rest are domains, each
 * normalised by EntryOf to lower case with the domain as MailAddress gives it. Text enters through
 * Import, which passes each line to Add, and leaves through Export, which writes each entry in its
 * Shown form sorted by that form after a heading line. Load and Save tie that text to a file.
 * Refusal looks up an address, then its domain and every domain above it, and DoNotContactCheck
 * reloads the file for each address it is asked about.
 */
#include "donotcontact.h"

#include "corvane/app/modmain.h"
#include "corvane/platform/mailaddress.h"
#include "corvane/platform/savefile.h"

#include <algorithm>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kFileName = u"DoNotContact.txt"_s;
const QString kHeading = u"# Corvane do-not-contact list: one e-mail address or domain a line"_s;

// The domain in ASCII and lower case, or nothing when it is no host name.
std::optional<QString> asciiDomain(const QString& domain) {
    // The local part "x" only turns the text into an address, so that MailAddress can judge the
    // host name; "Example.COM" comes back as "example.com".
    const MailAddress probe = MailAddress::Parse(u"x@"_s + domain, {});
    if (!probe.IsValid())
        return std::nullopt;
    return probe.Domain().toLower();
}

} // namespace

QString DoNotContactList::FilePath() {
    return AppFolder() + kFileName;
}

std::optional<DoNotContactList> DoNotContactList::Load(const QString& path, QString& error) {
    DoNotContactList list;
    if (!QFileInfo::exists(path))
        return list;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = file.errorString();
        return std::nullopt;
    }
    list.Import(QString::fromUtf8(file.readAll()));
    return list;
}

std::optional<QString> DoNotContactList::EntryOf(const QString& text) {
    const QString trimmed = text.trimmed();
    if (trimmed.startsWith(u'@'))
        return asciiDomain(trimmed.mid(1));
    if (!trimmed.contains(u'@'))
        return asciiDomain(trimmed);
    const MailAddress address = MailAddress::Parse(trimmed, {});
    if (!address.IsValid())
        return std::nullopt;
    return address.Text().toLower();
}

// For a domain, indexOf gives -1, so left(0) is empty and mid(0) is the whole entry; for an
// address, the part up to and including '@' stays as kept and only the domain is decoded from its
// ACE form, whatever its top-level domain.
QString DoNotContactList::Shown(const QString& entry) {
    const qsizetype at = entry.indexOf(u'@');
    return entry.left(at + 1) +
           QUrl::fromAce(entry.mid(at + 1).toLatin1(), QUrl::IgnoreIDNWhitelist);
}

// Sorting by shown text gives the order the dialog lists and Export writes; Shown is recomputed
// for each comparison.
QStringList DoNotContactList::Entries() const {
    QStringList entries = addresses_.values() + domains_.values();
    std::sort(entries.begin(), entries.end(),
              [](const QString& a, const QString& b) { return Shown(a) < Shown(b); });
    return entries;
}

bool DoNotContactList::Add(const QString& text) {
    const std::optional<QString> entry = EntryOf(text);
    if (!entry)
        return false;
    (entry->contains(u'@') ? addresses_ : domains_).insert(*entry);
    return true;
}

// The entry is removed from both sets, since only its text says which one holds it; an entry that
// is absent changes nothing.
void DoNotContactList::Remove(const QString& entry) {
    addresses_.remove(entry);
    domains_.remove(entry);
}

// An unparsable address yields an empty refusal, leaving the rejection to the sending itself.
QString DoNotContactList::Refusal(const QString& address) const {
    const MailAddress parsed = MailAddress::Parse(address, {});
    if (!parsed.IsValid())
        return {};
    const auto refusal = [](const QString& entry) {
        return u"on the do-not-contact list: "_s + Shown(entry);
    };
    if (const QString text = parsed.Text().toLower(); addresses_.contains(text))
        return refusal(text);
    // The domain, then each domain above it.
    for (QString domain = parsed.Domain().toLower(); !domain.isEmpty();) {
        if (domains_.contains(domain))
            return refusal(domain);
        const qsizetype dot = domain.indexOf(u'.');
        domain = dot < 0 ? QString() : domain.mid(dot + 1);
    }
    return {};
}

// Numbers count every line, blank and "#" ones included, so they match the line numbers of the
// file; trimming also drops a '\r' from Windows line ends.
std::vector<DoNotContactList::BadLine> DoNotContactList::Import(const QString& text) {
    std::vector<BadLine> bad;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        if (!Add(line))
            bad.push_back({int(i) + 1, line});
    }
    return bad;
}

QString DoNotContactList::Export() const {
    // The heading starts with '#', so importing an exported file passes over it.
    QString text = kHeading + u'\n';
    for (const QString& entry : Entries())
        text += Shown(entry) + u'\n';
    return text;
}

std::optional<QString> DoNotContactList::Save(const QString& path) const {
    // The folder is made first so that the file can be written where its folder is not there yet.
    MakeFolder(QFileInfo(path).absolutePath());
    return savefile::Save(path, Export().toUtf8());
}

std::function<QString(const QString& address)> DoNotContactCheck() {
    // A missing file loads as an empty list and refuses nothing; an unreadable one gives a
    // non-empty text, which the campaign takes as a refusal.
    return [](const QString& address) {
        QString error;
        const std::optional<DoNotContactList> list =
            DoNotContactList::Load(DoNotContactList::FilePath(), error);
        if (!list)
            return u"the do-not-contact list could not be read: "_s + error;
        return list->Refusal(address);
    };
}
