#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <QString>

// An FTP session over libcurl: log in, move between remote folders, create folders, list
// a folder into a local file, and upload files. Every call blocks until the server has
// answered or a time-out has passed (run it beside the window with RunWhileWaiting); a
// failure comes back as the description the user is shown, nothing on success.
//
// The session asks for TLS and uses it whenever the server offers it; a server that
// offers TLS never sees the password in the clear (a failed handshake or an untrusted
// certificate ends the login). Transfers are passive and binary. One object is used from
// one thread at a time.
class FtpClient {
public:
    using Failure = std::optional<QString>;

    struct Timeouts {
        std::chrono::seconds connect{15};  // the connection and the server's greeting
        std::chrono::seconds response{30}; // each answer of the server
        std::chrono::seconds stall{30};    // a transfer moving no byte
    };

    FtpClient();
    explicit FtpClient(const Timeouts& timeouts);
    ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // Opens the connection and logs in; the login folder becomes the current folder.
    Failure Connect(const QString& server, const QString& port, const QString& user,
                    const QString& password);
    // Logs out and closes the connection.
    void Quit();
    // Makes the folder current: a path beginning with "/" from the server's root, any
    // other a name (or path) below the current folder.
    Failure ChangeDir(const QString& path);
    // Creates the folder (absolute, or below the current folder).
    Failure MakeDir(const QString& path);
    // Writes the current folder's listing into the local file, one entry per CR LF line,
    // as the server sends it.
    Failure ListToFile(const QString& localPath);
    // Uploads the local file into the current folder under the name.
    Failure PutFile(const QString& remoteName, const QString& localPath);

    // The current folder: "" for the login folder, else a path ending in "/" (beginning
    // with "/" when it is from the server's root).
    QString CurrentDir() const { return currentDir_; }

private:
    struct Session;

    // The folder the path names, from the current one, ending in "/".
    QString Resolve(const QString& path) const;
    QString FolderAddress(const QString& folder) const;
    Failure NotConnected() const;

    Timeouts timeouts_;
    std::unique_ptr<Session> session_;
    QString base_; // "ftp://host:port"
    QString currentDir_;
};
