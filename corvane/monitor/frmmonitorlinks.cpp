#include "frmmonitorlinks.h"

#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/platform/windowlook.h"
#include "corvane/report/reportmodel.h"
#include "corvane/results/reportcommands.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTextDocument>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;
using linkmonitor::Frequency;

namespace {
const QString kCaption = u"Monitor Links"_s;
constexpr int kTextTwips = 6600;

QLabel* wrappedLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    label->setFixedWidth(LynxGrid::TwipsToPixels(kTextTwips));
    return label;
}
} // namespace

frmMonitorLinks::frmMonitorLinks(ReportModel& report, const linkmonitor::TimerInstaller& installer,
                                 QWidget* parent)
    : QDialog(parent), report_(report), installer_(installer),
      systemd_(installer.SystemdAvailable()) {
    setObjectName(u"frmMonitorLinks"_s);
    setWindowTitle(kCaption);
    SetFixedGreyDialog(*this);

    auto* what = wrappedLabel(
        u"Corvane checks the sites of this report marked Linked (with a Linked On URL) and "
        u"Contacted on a schedule, also while it is not open, records each check in the "
        u"report and tells you when a partner no longer links to you."_s,
        u"lblWhat"_s, this);

    auto* often = new QGroupBox(u"How often"_s, this);
    often->setObjectName(u"fraHowOften"_s);
    optDaily_ = new QRadioButton(u"&Daily"_s, often);
    optDaily_->setObjectName(u"optDaily"_s);
    optDaily_->setChecked(true);
    optWeekly_ = new QRadioButton(u"&Weekly"_s, often);
    optWeekly_->setObjectName(u"optWeekly"_s);
    auto* oftenLayout = new QHBoxLayout(often);
    oftenLayout->addWidget(optDaily_);
    oftenLayout->addWidget(optWeekly_);
    oftenLayout->addStretch();

    lblState_ = wrappedLabel({}, u"lblState"_s, this);
    QFont bold = lblState_->font();
    bold.setBold(true);
    lblState_->setFont(bold);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(what);
    layout->addWidget(often);
    layout->addWidget(lblState_);

    // Wrapped where it must be, so the whole line shows; it is copied as one line.
    txtCrontab_ = new QPlainTextEdit(this);
    txtCrontab_->setObjectName(u"txtCrontab"_s);
    txtCrontab_->setReadOnly(true);
    txtCrontab_->setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    txtCrontab_->setFixedWidth(LynxGrid::TwipsToPixels(kTextTwips));
    txtCrontab_->setFixedHeight(txtCrontab_->fontMetrics().lineSpacing() * 4 +
                                2 * txtCrontab_->frameWidth() +
                                int(2 * txtCrontab_->document()->documentMargin()));
    txtCrontab_->setPlaceholderText(u"Save the report to see its line."_s);
    txtCrontab_->setVisible(!systemd_);
    if (!systemd_) {
        layout->addWidget(wrappedLabel(
            u"This computer has no systemd user instance, so Corvane cannot set up the "
            u"checks itself. Add this line to your crontab (crontab -e) instead:"_s,
            u"lblNoSystemd"_s, this));
        PaintGreyField(*txtCrontab_);
        layout->addWidget(txtCrontab_);
    }

    cmdStart_ = new QPushButton(u"&Start Monitoring"_s, this);
    cmdStart_->setObjectName(u"cmdStart"_s);
    cmdStop_ = new QPushButton(u"S&top Monitoring"_s, this);
    cmdStop_->setObjectName(u"cmdStop"_s);
    auto* close = new QPushButton(u"&Close"_s, this);
    close->setObjectName(u"cmdClose"_s);
    close->setDefault(true);
    connect(cmdStart_, &QPushButton::clicked, this, &frmMonitorLinks::startMonitoring);
    connect(cmdStop_, &QPushButton::clicked, this, &frmMonitorLinks::stopMonitoring);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(cmdStart_, QDialogButtonBox::ActionRole);
    buttons->addButton(cmdStop_, QDialogButtonBox::ActionRole);
    buttons->addButton(close, QDialogButtonBox::RejectRole);
    // Only now: a button box shows each button it takes.
    cmdStart_->setVisible(systemd_);
    cmdStop_->setVisible(systemd_);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(optDaily_, &QRadioButton::toggled, this, &frmMonitorLinks::showCrontabLine);
    showState();
}

bool frmMonitorLinks::inFile() const {
    return QFileInfo(report_.ReportName).isFile();
}

Frequency frmMonitorLinks::chosenFrequency() const {
    return optWeekly_->isChecked() ? Frequency::Weekly : Frequency::Daily;
}

bool frmMonitorLinks::haveSavedReport() {
    if (inFile() && !report_.Changed)
        return true;
    const messageboxes::Answer answer = messageboxes::Show(
        this, {u"The links are checked from the report's file, so the report must be saved "
               u"first. Save it now?"_s,
               kCaption, messageboxes::Icon::Question, messageboxes::Buttons::YesNo,
               messageboxes::Answer::Yes});
    return answer == messageboxes::Answer::Yes && reportcommands::SaveCommand(this, report_);
}

void frmMonitorLinks::startMonitoring() {
    if (!haveSavedReport())
        return;
    if (const std::optional<QString> failure =
            installer_.Start(report_.ReportName, chosenFrequency()))
        messageboxes::Show(this, {u"Monitoring could not be started.\n\n"_s + *failure, kCaption,
                                  messageboxes::Icon::Critical});
    showState();
}

void frmMonitorLinks::stopMonitoring() {
    if (const std::optional<QString> failure = installer_.Stop(report_.ReportName))
        messageboxes::Show(this, {u"Monitoring could not be stopped.\n\n"_s + *failure, kCaption,
                                  messageboxes::Icon::Critical});
    showState();
}

void frmMonitorLinks::showState() {
    if (!systemd_) {
        lblState_->setText(u"Not monitored by Corvane."_s);
        showCrontabLine();
        return;
    }
    const std::optional<linkmonitor::Schedule> schedule =
        inFile() ? installer_.Current(report_.ReportName) : std::nullopt;
    cmdStop_->setEnabled(schedule.has_value());
    if (!schedule) {
        lblState_->setText(u"Not monitored."_s);
        return;
    }
    const bool daily = schedule->frequency == Frequency::Daily;
    const QSignalBlocker quiet(optDaily_);
    (daily ? optDaily_ : optWeekly_)->setChecked(true);
    lblState_->setText(u"Monitored %1 since %2."_s.arg(
        daily ? u"daily"_s : u"weekly"_s,
        QLocale().toString(schedule->since.date(), QLocale::LongFormat)));
}

void frmMonitorLinks::showCrontabLine() {
    if (systemd_)
        return;
    txtCrontab_->setPlainText(
        inFile() ? installer_.CrontabLine(report_.ReportName, chosenFrequency()) : QString());
}
