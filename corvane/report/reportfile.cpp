/*
 * Saves a report as XML through XmlElement and loads it back, keeping passwords out of the file.
 * Save writes the settings as root attributes, with empty mail settings replaced by the user's
 * defaults, lets SaveFile pull each row through fillRow, and only then hands the mail and FTP
 * passwords to the secret store under keys built from the resolved server and user. Load hands
 * rows to eachRow while the file is read, then takes the settings from the root, passwords from
 * the file when set, else from the store.
 */
#include "reportfile.h"

#include "corvane/app/appsettings.h"
#include "corvane/app/validatefield.h"
#include "corvane/platform/secretstore.h"
#include "corvane/platform/xmlelement.h"
#include "linkhistoryattributes.h"
#include "outreachattributes.h"

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kRoot = u"CorvaneReport"_s;
const QString kItem = u"ResultItem"_s;

QString orDefault(const QString& value, const QString& fallback) {
    return value.isEmpty() ? fallback : value;
}

// An attribute that holds one text member of a record.
template <class Record> struct TextAttribute {
    QString name;
    // A pointer to member, so one table drives both writing (read through item.*member) and
    // reading (assigned through it).
    QString Record::*member;
};

// A row's attributes, in the order they are written.
const TextAttribute<ReportItem> kItemAttributes[] = {
    {u"Status"_s, &ReportItem::Status},
    {u"URL"_s, &ReportItem::URL},
    {u"PR"_s, &ReportItem::PR},
    {u"GoogleResult"_s, &ReportItem::GoogleResult},
    {u"Keyword"_s, &ReportItem::Keyword},
    {u"LinksIn"_s, &ReportItem::LinksIn},
    {u"LinksOut"_s, &ReportItem::LinksOut},
    {u"Score"_s, &ReportItem::Score},
    {u"LinkedOn"_s, &ReportItem::LinkedOn},
};

// The settings after the mail settings, in the order they are written and read.
const TextAttribute<ReportProperties> kLinkPageAttributes[] = {
    {u"EmailTemplateFile"_s, &ReportProperties::EmailTemplateFile},
    {u"LinksPerPage"_s, &ReportProperties::LinksPerPage},
    {u"OutputPrefix"_s, &ReportProperties::OutputPrefix},
    {u"OutputExtension"_s, &ReportProperties::OutputExtension},
    {u"OutputFolder"_s, &ReportProperties::OutputFolder},
    {u"LinkPageTemplate"_s, &ReportProperties::LinkPageTemplate},
    {u"FTPServer"_s, &ReportProperties::FTPServer},
    {u"FTPPort"_s, &ReportProperties::FTPPort},
    {u"FTPUser"_s, &ReportProperties::FTPUser},
    {u"FTPPW"_s, &ReportProperties::FTPPW},
    {u"FTPFolder"_s, &ReportProperties::FTPFolder},
};

// The password the file would have carried goes to the secret store instead; an empty
// one removes what was stored for that account. False when the store did not take it.
bool keepPassword(const QString& key, const QString& password) {
    // Writes only when the stored value differs, an account with nothing stored counting as empty;
    // so an empty password with nothing stored writes nothing and counts as kept.
    return secretstore::Read(key).value_or(QString()) == password ||
           secretstore::Write(key, password);
}

// A password written into the file by another program is taken from there.
QString passwordFor(const QString& inFile, const QString& key) {
    // Files this program writes leave the attribute empty, so for them the store decides.
    if (!inFile.isEmpty())
        return inFile;
    return secretstore::Read(key).value_or(QString());
}

// The user's default mail password belongs to the default server and user only: a report
// that names another account (one from someone else) never gets it.
QString mailPasswordOrDefault(const QString& password, const QString& server, const QString& user) {
    const AppSettingsRecord& defaults = AppSettings();
    const bool defaultAccount =
        server == defaults.DefaultSMTPServer && user == defaults.DefaultSMTPUser;
    // Only an empty password is replaced; one given for the default account stays as it is.
    return password.isEmpty() && defaultAccount ? defaults.DefaultSMTPPassword : password;
}

} // namespace

qint32 DefaultSMTPPortNumber() {
    // A default port setting that is not a whole number gives 25.
    return TextToInteger(AppSettings().DefaultSMTPPort).value_or(25);
}

// The SMTP user and password are left as they were.
void TakeDefaultMailSettings(ReportProperties& report) {
    const AppSettingsRecord& settings = AppSettings();
    report.SMTPPort = DefaultSMTPPortNumber();
    report.SMTPServer = settings.DefaultSMTPServer;
    report.EmailFromAddress = settings.DefaultEmailFromAddress;
    report.EmailFromName = settings.DefaultEmailFromName;
}

namespace reportfile {

QString SMTPPasswordKey(const QString& server, const QString& user) {
    // %1 takes the user and %2 the server: "SMTP password of mailer at mail.example".
    return u"SMTP password of %1 at %2"_s.arg(user, server);
}

QString FTPPasswordKey(const QString& server, const QString& user) {
    return u"FTP password of %1 at %2"_s.arg(user, server);
}

SaveOutcome Save(const QString& path, const ReportContent& report) {
    return Save(path, report.Title, report.Properties, ItemsOf(report.Items));
}

SaveOutcome Save(const QString& path, const QString& title, const ReportProperties& properties,
                 const ReportItemSource& rows) {
    const AppSettingsRecord& defaults = AppSettings();
    const ReportProperties& p = properties;
    // Resolved once for both the attributes and the store key; Load resolves the same way, so it
    // looks under the same key.
    const QString smtpServer = orDefault(p.SMTPServer, defaults.DefaultSMTPServer);
    const QString smtpUser = orDefault(p.SMTPUser, defaults.DefaultSMTPUser);

    XmlElement root(kRoot);
    root.SetAttribute(u"Version"_s,
                      u"%1.%2"_s.arg(CORVANE_VERSION_MAJOR).arg(CORVANE_VERSION_MINOR));
    root.SetAttribute(u"Title"_s, title);
    root.SetAttribute(u"LinkbackURL"_s, p.LinkBackURL);
    root.SetAttribute(u"SMTPPort"_s, QString::number(p.SMTPPort));
    root.SetAttribute(u"SMTPServer"_s, smtpServer);
    root.SetAttribute(u"SMTPUser"_s, smtpUser);
    root.SetAttribute(u"SMTPPassword"_s, QString());
    root.SetAttribute(u"EmailFromName"_s,
                      orDefault(p.EmailFromName, defaults.DefaultEmailFromName));
    root.SetAttribute(u"EmailFromAddress"_s,
                      orDefault(p.EmailFromAddress, defaults.DefaultEmailFromAddress));
    for (const auto& attribute : kLinkPageAttributes) {
        // FTPPW stays in the table so Load reads it back, but its value is written empty here.
        const bool password = attribute.member == &ReportProperties::FTPPW;
        root.SetAttribute(attribute.name, password ? QString() : p.*attribute.member);
    }
    ReportItem item;
    const auto fillRow = [&rows, &item](int index, XmlElement& child) {
        rows.fill(index, item);
        child.SetName(kItem);
        // The nine row attributes come first and in table order, which lets Load take them in
        // place; the history attributes follow them.
        child.ReserveAttributes(int(std::size(kItemAttributes)));
        for (const auto& attribute : kItemAttributes)
            child.SetAttribute(attribute.name, item.*attribute.member);
        linkhistoryattributes::Write(item.History, child);
        outreachattributes::Write(item.Outreach, child);
    };
    // SaveFile returns the count of characters it replaced, passed on in the outcome.
    const qsizetype replaced = root.SaveFile(path, rows.count, fillRow);

    // Reached only once the file is saved, since a failing SaveFile throws past this point. Both
    // passwords are tried even when the first is not kept.
    const bool mailKept = keepPassword(SMTPPasswordKey(smtpServer, smtpUser),
                                       mailPasswordOrDefault(p.SMTPPassword, smtpServer, smtpUser));
    const bool ftpKept = keepPassword(FTPPasswordKey(p.FTPServer, p.FTPUser), p.FTPPW);
    return {mailKept && ftpKept, replaced};
}

ReportContent Load(const QString& path, const ReportProperties& previous) {
    std::vector<ReportItem> items;
    ReportContent report =
        Load(path, previous, [&items](const ReportItem& item) { items.push_back(item); });
    report.Items = std::move(items);
    return report;
}

ReportContent Load(const QString& path, const ReportProperties& previous, const RowTaker& eachRow) {
    ReportContent report;
    ReportItem item;
    const auto takeRow = [&item, &eachRow](const XmlElement& child) {
        if (child.Name() != kItem)
            return;
        // The one item is handed to eachRow for every row; resetting it keeps a row without
        // history attributes from carrying the previous row's histories.
        item = ReportItem();
        const auto& attributes = child.Attributes();
        for (std::size_t at = 0; at < std::size(kItemAttributes); ++at) {
            const auto& [name, member] = kItemAttributes[at];
            // Files this program writes hold the attributes in this order.
            const bool inPlace = at < attributes.size() && attributes[at].first == name;
            // An attribute not at its own index, as in a file with another order or an extra
            // attribute in front, is looked up by name.
            item.*member = inPlace ? attributes[at].second : child.GetAttribute(name);
        }
        // A row this program wrote without a link or outreach history holds its own
        // attributes alone.
        if (attributes.size() != std::size(kItemAttributes) ||
            attributes.back().first != u"LinkedOn"_s) {
            // Reached when the row has more or fewer than nine attributes or the ninth is not
            // LinkedOn; the size test comes first, so back() is never read on an empty list.
            item.History = linkhistoryattributes::Read(attributes);
            item.Outreach = outreachattributes::Read(attributes);
        }
        eachRow(item);
    };
    XmlElement root;
    // The root's attributes are read only after every row has been handed out.
    root.LoadFile(path, takeRow);

    const AppSettingsRecord& defaults = AppSettings();
    ReportProperties& p = report.Properties;
    // Starting from previous keeps every field the file does not set, ReportName among them.
    p = previous;
    p.LinkBackURL = root.GetAttribute(u"LinkbackURL"_s);
    report.Title = root.GetAttribute(u"Title"_s);
    // For example "abc" with previous 587 keeps 587, while "0", or a kept 0, gives the default
    // port.
    if (const std::optional<qint32> port = TextToInteger(root.GetAttribute(u"SMTPPort"_s)))
        p.SMTPPort = *port;
    if (p.SMTPPort == 0)
        p.SMTPPort = DefaultSMTPPortNumber();
    p.SMTPServer = orDefault(root.GetAttribute(u"SMTPServer"_s), defaults.DefaultSMTPServer);
    p.SMTPUser = orDefault(root.GetAttribute(u"SMTPUser"_s), defaults.DefaultSMTPUser);
    // The file's password, else the store's under the resolved server and user, else, for the
    // default account only, the default password.
    p.SMTPPassword = mailPasswordOrDefault(passwordFor(root.GetAttribute(u"SMTPPassword"_s),
                                                       SMTPPasswordKey(p.SMTPServer, p.SMTPUser)),
                                           p.SMTPServer, p.SMTPUser);
    p.EmailFromName =
        orDefault(root.GetAttribute(u"EmailFromName"_s), defaults.DefaultEmailFromName);
    p.EmailFromAddress =
        orDefault(root.GetAttribute(u"EmailFromAddress"_s), defaults.DefaultEmailFromAddress);
    for (const auto& attribute : kLinkPageAttributes)
        p.*attribute.member = root.GetAttribute(attribute.name);
    // Keyed on the FTPServer and FTPUser just read, as Save keyed it.
    p.FTPPW = passwordFor(p.FTPPW, FTPPasswordKey(p.FTPServer, p.FTPUser));

    return report;
}

} // namespace reportfile
