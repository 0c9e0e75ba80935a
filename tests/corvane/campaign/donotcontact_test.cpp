// The do-not-contact list without its window: which addresses an entry blocks (the
// address, a domain and its subdomains, in any case, a domain in its own letters or in
// ASCII), the text imported with its bad lines and exported, the program's file, and the
// check a campaign makes before each message.
#include "corvane/campaign/donotcontact.h"
#include "qtprinters.h"
#include "scopedvariable.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::Literals::StringLiterals;

namespace {

using BadLine = DoNotContactList::BadLine;

// An address entry blocks that address alone, in any letter case. A domain entry, bare or with a
// leading @, blocks the domain and every subdomain at a label boundary. It matches whether the
// recipient's domain is written in Unicode or in its ASCII xn-- form.
TEST(DoNotContact, AnEntryBlocksItsAddressOrItsDomainAndTheSubdomains) {
    DoNotContactList list;
    for (const QString& entry : {u"Info@Example.com"_s, u"@shop.example"_s, u"bücher.example"_s,
                                 u"xn--mnchen-3ya.example"_s})
        ASSERT_TRUE(list.Add(entry)) << entry.toStdString();
    // Each case pairs an address with the expected refusal, which is empty when the address
    // passes. A refusal names the entry in its shown form, so the xn--mnchen entry is named as
    // münchen.example. "example.com.evil", "myshop.example" and the bare "example" do not end on a
    // listed domain at a label boundary.
    const struct {
        QString address;
        QString refusal;
    } cases[] = {
        {u"info@example.com"_s, u"on the do-not-contact list: info@example.com"_s},
        {u" INFO@EXAMPLE.COM "_s, u"on the do-not-contact list: info@example.com"_s},
        {u"sales@example.com"_s, {}}, // an address entry blocks that address alone
        {u"info@mail.example.com"_s, {}},
        {u"info@example.com.evil"_s, {}},
        {u"a@shop.example"_s, u"on the do-not-contact list: shop.example"_s},
        {u"a@Mail.Shop.EXAMPLE"_s, u"on the do-not-contact list: shop.example"_s},
        {u"a@eu.mail.shop.example"_s, u"on the do-not-contact list: shop.example"_s},
        {u"a@myshop.example"_s, {}},
        {u"a@shop.example.org"_s, {}},
        {u"a@example"_s, {}},
        {u"a@Bücher.example"_s, u"on the do-not-contact list: bücher.example"_s},
        {u"a@xn--bcher-kva.example"_s, u"on the do-not-contact list: bücher.example"_s},
        {u"a@München.example"_s, u"on the do-not-contact list: münchen.example"_s},
        {u"shop.example"_s, {}}, // no address: the sending refuses it on its own
        {u"a b@shop.example"_s, {}},
        {{}, {}},
    };
    // The streamed address identifies which case failed.
    for (const auto& c : cases)
        EXPECT_EQ(list.Refusal(c.address), c.refusal) << c.address.toStdString();
    EXPECT_EQ(list.Entries(), (QStringList{u"xn--bcher-kva.example"_s, u"info@example.com"_s,
                                           u"xn--mnchen-3ya.example"_s, u"shop.example"_s}))
        << "in the order of their shown texts";

    // Removal takes the stored form. After it, the subdomain and the address both pass.
    list.Remove(u"shop.example"_s);
    list.Remove(u"info@example.com"_s);
    EXPECT_EQ(list.Refusal(u"a@mail.shop.example"_s), QString());
    EXPECT_EQ(list.Refusal(u"info@example.com"_s), QString());
}

TEST(DoNotContact, ImportTakesTheGoodLinesAndGivesBackTheBadOnes) {
    DoNotContactList list;
    const std::vector<BadLine> bad = list.Import(u"# from the old tool\r\n"
                                                 u"info@a.example\r\n"
                                                 u"\r\n"
                                                 u"   @B.example   \n"
                                                 u"not an address\n"
                                                 u"x@y@z.example\n"
                                                 u"http://c.example/\n"
                                                 u"@\n"
                                                 u"INFO@A.EXAMPLE\n"
                                                 u"   # indented comment\n"
                                                 u"bücher.example"_s);
    EXPECT_EQ(bad, (std::vector<BadLine>{{5, u"not an address"_s},
                                         {6, u"x@y@z.example"_s},
                                         {7, u"http://c.example/"_s},
                                         {8, u"@"_s}}));
    EXPECT_EQ(list.Entries(),
              (QStringList{u"b.example"_s, u"xn--bcher-kva.example"_s, u"info@a.example"_s}));
    const QString exported = list.Export();
    // The export starts with a comment line and then writes one entry a line in shown form, so
    // bücher appears in Unicode.
    EXPECT_EQ(exported, u"# Corvane do-not-contact list: one e-mail address or domain a line\n"
                        u"b.example\n"
                        u"bücher.example\n"
                        u"info@a.example\n"_s);

    DoNotContactList again;
    // Re-importing the export gives no bad lines, because the header is a comment, and yields the
    // same entries.
    EXPECT_TRUE(again.Import(exported).empty());
    EXPECT_EQ(again.Entries(), list.Entries());
}

TEST(DoNotContact, TheCheckReadsTheProgramsFileAtEachCall) {
    QTemporaryDir data;
    // XDG_DATA_HOME points at the temporary directory while this test runs. The program's file
    // path is built under it.
    const ScopedVariable dataHome("XDG_DATA_HOME", QFile::encodeName(data.path()));
    const QString path = data.path() + u"/Corvane/DoNotContact.txt"_s;
    EXPECT_EQ(DoNotContactList::FilePath(), path);
    // The check is made before the file exists, yet it sees the list saved later, because it reads
    // the file at each call.
    const auto check = DoNotContactCheck();
    EXPECT_EQ(check(u"a@b.example"_s), QString()) << "no file yet: nobody is blocked";

    DoNotContactList list;
    list.Add(u"b.example"_s);
    // Save gives nullopt when it succeeds.
    ASSERT_EQ(list.Save(path), std::nullopt);
    EXPECT_EQ(check(u"a@b.example"_s), u"on the do-not-contact list: b.example"_s);
    QString error;
    const std::optional<DoNotContactList> loaded = DoNotContactList::Load(path, error);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->Entries(), list.Entries());

    // A list that cannot be read blocks everyone rather than no one.
    ASSERT_TRUE(QFile::remove(path));
    // A directory in place of the file makes reading fail. The check then refuses every address,
    // with the read error in its text.
    ASSERT_TRUE(QDir().mkdir(path));
    EXPECT_TRUE(
        check(u"a@other.example"_s).startsWith(u"the do-not-contact list could not be read: "_s))
        << check(u"a@other.example"_s).toStdString();
}

} // namespace
