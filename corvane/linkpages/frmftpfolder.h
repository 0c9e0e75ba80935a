#pragma once

#include <memory>
#include <optional>
#include <QDialog>
#include <QString>

class FtpClient;
class QLabel;
class QListWidget;
class QPushButton;

// Browses the folders of the user's FTP server for the upload's destination: logged in
// from its opening to its closing, it lists the subfolders of the current folder and
// enters one on a double-click; Use Current & Close takes the current path.
class frmFTPFolder : public QDialog {
    Q_OBJECT
public:
    struct Login {
        QString server;
        QString port;
        QString user;
        QString password;
    };

    frmFTPFolder(QWidget* parent, Login login);
    ~frmFTPFolder() override;

    // The current path ("/" for the login folder, else ending in "/"), after Use Current.
    QString ChosenFolder() const { return chosen_; }

    // Enters the folder of the list entry (0: the login folder).
    void lstFolders_DblClick(int entry);

protected:
    void showEvent(QShowEvent* event) override;
    void done(int result) override;

private:
    // Logs in and lists the login folder; closes the window after a message on failure.
    void activate();
    // Lists the current folder into the list after "/"; the failure's description.
    std::optional<QString> listCurrentFolder();
    void useCurrent();
    QString currentPath() const;

    Login login_;
    std::unique_ptr<FtpClient> client_;
    bool activated_ = false;
    bool busy_ = false;
    QString chosen_;

    QLabel* lblFolder_;
    QListWidget* lstFolders_;
    QPushButton* cmdUseCurrent_;
    QPushButton* cmdOK_;
};
