#pragma once

#include <functional>
#include <optional>
#include <QSet>
#include <QString>
#include <QStringList>

// The addresses and domains the user asked never to be written to. An entry is an e-mail
// address ("info@example.com") or a domain ("example.com", also typed "@example.com"); a
// domain blocks every address at it and at its subdomains (mail.example.com, and so on
// down), since a site that asked for no mail means its other mail hosts too. Entries
// compare without regard to case, and a domain in letters outside ASCII compares in its
// ASCII form ("bücher.example" is "xn--bcher-kva.example"), so either way of writing it
// matches the other. The program keeps the list in "DoNotContact.txt" in its data folder,
// as text with one entry a line, the same text that export writes and import reads.
class DoNotContactList {
public:
    // One line of the text that could not be taken: its number (from 1) and its text.
    struct BadLine {
        int number = 0;
        QString text;

        bool operator==(const BadLine&) const = default;
    };

    // The file the program keeps the list in.
    static QString FilePath();
    // The list in the file, or why the file could not be read; a missing file is an
    // empty list.
    static std::optional<DoNotContactList> Load(const QString& path, QString& error);

    // The entry as it is kept (lower case, domain in ASCII), or nothing when the text is
    // neither one e-mail address nor one domain name. Spaces around it are ignored.
    static std::optional<QString> EntryOf(const QString& text);
    // An entry as it is shown and exported: its domain in its own letters.
    static QString Shown(const QString& entry);

    // The entries as they are kept, in the order of their shown texts.
    QStringList Entries() const;
    bool IsEmpty() const { return addresses_.isEmpty() && domains_.isEmpty(); }
    // Adds the entry of the text; false when the text is no entry. One that is on the
    // list already stays once.
    bool Add(const QString& text);
    void Remove(const QString& entry);

    // Why the address may not be written to: "on the do-not-contact list: " and the entry
    // that blocks it; empty when none does, or when the text is no address at all (the
    // sending refuses that on its own).
    QString Refusal(const QString& address) const;

    // Adds every line of the text that is an entry; blank lines and lines starting with
    // "#" are passed over. The lines that are neither an address nor a domain are given
    // back, nothing of them is added.
    std::vector<BadLine> Import(const QString& text);
    // The list as text, one shown entry a line after a "#" comment line.
    QString Export() const;
    // Writes Export() into the file whole or not at all; the reason when it could not.
    std::optional<QString> Save(const QString& path) const;

private:
    QSet<QString> addresses_;
    QSet<QString> domains_;
};

// The check a campaign makes before each message: empty when the address may be written
// to, otherwise why not. It reads the list in the program's file at each call, so that
// an entry added while a campaign runs holds for its next message; a list that cannot be
// read refuses every address, with the reason.
std::function<QString(const QString& address)> DoNotContactCheck();
