#pragma once

#include "corvane/platform/ftpclient.h"

#include <QDialog>
#include <QString>
#include <QStringList>
#include <vector>

class ReportModel;
class QAbstractButton;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;
class QToolButton;

// The link page wizard: turns the selected rows of the results window into numbered link
// pages from a template (upper frame), and uploads the output folder to the user's web
// site by FTP (lower frame). Its settings are the report's; the Close buttons store them.
class frmLinkPage : public QDialog {
    Q_OBJECT
public:
    // The pages link to the selected rows of the report (positions in increasing order).
    explicit frmLinkPage(ReportModel& report, std::vector<int> selectedRows = {},
                         QWidget* parent = nullptr);
    ~frmLinkPage() override;

    // The generation options.
    void cmdGenerate_Click();
    // The FTP commands.
    void cmdTestFTP_Click();
    void cmdBrowseFTP_Click();
    void cmdUpload_Click();

protected:
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    QGroupBox* buildGenerationFrame();
    QGroupBox* buildFtpFrame();
    void loadSettings();
    void storeAndClose();
    void browseTemplate();
    void browseOutput();
    void openTemplateEditor();
    // Empties the output folder after the user said Yes; false (after a message) when it
    // must not or could not be emptied.
    bool emptyOutputFolder(const QString& folder);
    // The output folder box with a final "/", a relative folder taken from the home folder
    // (written back into the box); empty when the box is.
    QString outputFolder();
    // The prefix and extension make page names inside the output folder: not empty (the
    // prefix), no "/" and no "..". False after the message that says what to change.
    bool namesStayInTheFolder();
    // The first step of the FTP commands: the server and port boxes; false after a message.
    bool checkServerAndPort();
    // Connects the client with the four FTP boxes.
    FtpClient::Failure connectClient(FtpClient& client);
    // Uploads the files in order on one worker, asking to retry a failed one; false when
    // cancelled.
    bool uploadFiles(FtpClient& client, const QString& destination, const QString& folder);
    // The five FTP values as the boxes hold them.
    QStringList ftpSettings() const;
    // Ends the session beside the window: a server that no longer answers must not freeze
    // it while the connection closes.
    void closeConnection(FtpClient& client);
    void setProgress(const QString& caption);
    // While an FTP command waits for the server: its buttons off, the window not closable.
    void setBusy(bool busy);

    ReportModel& report_;
    const std::vector<int> selectedRows_;
    bool busy_ = false;
    QStringList loadedFtpSettings_; // as the wizard opened, to see what was typed since

    QComboBox* cmbPerPage_;
    QLineEdit* txtPrefix_;
    QComboBox* cmbExtension_;
    QLineEdit* txtTemplate_;
    QToolButton* cmdBrowseTemplate_;
    QLineEdit* txtOutputFolder_;
    QToolButton* cmdBrowseOutput_;
    QPushButton* cmdTemplateEditor_;
    QPushButton* cmdGenerate_;
    QPushButton* cmdCancel_;

    QGroupBox* fmeFTP_;
    QLineEdit* txtFTPServer_;
    QLineEdit* txtFTPPort_;
    QLineEdit* txtFTPUser_;
    QLineEdit* txtFTPPW_;
    QLineEdit* txtFTPDest_;
    QToolButton* cmdBrowseFTP_;
    QPushButton* cmdTestFTP_;
    QPushButton* cmdUpload_;
    QPushButton* cmdClose2_;
};
