#include "frmstart.h"

#include "corvane/app/appsettings.h"
#include "corvane/app/modmain.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/messageboxes.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kMaxKeywordCharacters = 5000;
const QString kBackground = u"#e0e0e0"_s;

QRect twips(int left, int top, int width, int height) {
    return {LynxGrid::TwipsToPixels(left), LynxGrid::TwipsToPixels(top),
            LynxGrid::TwipsToPixels(width), LynxGrid::TwipsToPixels(height)};
}

template <typename Control>
Control* place(QWidget* parent, const QString& name, const QRect& geometry) {
    auto* control = new Control(parent);
    control->setObjectName(name);
    control->setGeometry(geometry);
    return control;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, const QRect& geometry) {
    QLabel* l = place<QLabel>(parent, name, geometry);
    l->setText(text);
    return l;
}

// A white-on-dark header band; wider than its frame, so cut off at the frame's edge.
void headerBand(QWidget* parent, const QString& name, const QString& text, int top) {
    QLabel* band = label(parent, name, text, twips(0, top, 9255, 225));
    band->setAutoFillBackground(true);
    band->setStyleSheet(u"background-color: #353535; color: white; font-weight: bold;"_s);
}

QLineEdit* numberBox(QWidget* parent, const QString& name, const QString& text, int maxLength,
                     const QRect& geometry) {
    QLineEdit* box = place<QLineEdit>(parent, name, geometry);
    box->setText(text);
    box->setMaxLength(maxLength);
    return box;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text,
                    const QRect& geometry) {
    QPushButton* b = place<QPushButton>(parent, name, geometry);
    b->setText(text);
    return b;
}

struct NumberRule {
    QLineEdit* box;
    double minimum;
    double maximum;
    QString message;
};

} // namespace

frmStart::frmStart(QWidget* parent) : QWidget(parent) {
    setObjectName(u"frmStart"_s);
    setWindowTitle(
        u"Corvane %1.%2 - Define Search"_s.arg(CORVANE_VERSION_MAJOR).arg(CORVANE_VERSION_MINOR));
    setFixedSize(LynxGrid::TwipsToPixels(6525), LynxGrid::TwipsToPixels(6525));
    setStyleSheet(u"frmStart, QGroupBox, QPushButton { background-color: %1; }"_s.arg(kBackground));
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(0xe0, 0xe0, 0xe0));
    setPalette(colours);

    auto* frame = place<QGroupBox>(this, u"Frame1"_s, twips(120, 120, 6255, 5775));

    headerBand(frame, u"Label1"_s, u" Corvane Search Parameters"_s, 0);
    label(frame, u"Label4"_s, u"Keyword(s) or URL(s) to Search (one per line)"_s,
          twips(240, 360, 4095, 255));
    txtKeywords_ = place<QPlainTextEdit>(frame, u"txtKeywords"_s, twips(240, 600, 5775, 2775));
    txtKeywords_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    txtKeywords_->setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(txtKeywords_, &QPlainTextEdit::textChanged, this, [this] {
        // A plain text box has no length limit of its own.
        const QString text = txtKeywords_->toPlainText();
        if (text.size() > kMaxKeywordCharacters) {
            QTextCursor cursor = txtKeywords_->textCursor();
            txtKeywords_->setPlainText(text.left(kMaxKeywordCharacters));
            cursor.movePosition(QTextCursor::End);
            txtKeywords_->setTextCursor(cursor);
        }
    });

    headerBand(frame, u"Label8"_s, u" Other Search Paremeters"_s, 3600);
    label(frame, u"Label2"_s, u"Maximum Total Results"_s, twips(240, 3840, 1695, 255));
    txtMaxResults_ = numberBox(frame, u"txtMaxResults"_s, u"100"_s, 5, twips(240, 4080, 1695, 285));
    label(frame, u"Label3"_s, u"Maximum Site Position"_s, twips(2280, 3840, 1695, 255));
    txtMaxPosition_ =
        numberBox(frame, u"txtMaxPosition"_s, u"100"_s, 5, twips(2280, 4080, 1695, 285));
    label(frame, u"Label5"_s, u"Maximum Threads"_s, twips(4320, 3840, 1695, 255));
    txtMaxThreads_ = numberBox(frame, u"txtMaxThreads"_s, u"3"_s, 2, twips(4320, 4080, 1695, 285));
    label(frame, u"Label6"_s, u"Minimum Page Rank"_s, twips(240, 4440, 1695, 255));
    txtMinPageRank_ = numberBox(frame, u"txtMinPageRank"_s, u"3"_s, 2, twips(240, 4680, 1695, 285));
    label(frame, u"Label7"_s, u"Minimum Inbound Links"_s, twips(2280, 4440, 1695, 255));
    txtMinLinks_ = numberBox(frame, u"txtMinLinks"_s, u"10"_s, 5, twips(2280, 4680, 1695, 285));
    chkOutBound_ = place<QCheckBox>(frame, u"chkOutBound"_s, twips(4320, 4560, 1695, 375));
    chkOutBound_->setText(u"Count/Show Outbound Links"_s);

    QPushButton* save =
        button(frame, u"cmdSave"_s, u"&Save Configuration"_s, twips(240, 5160, 3780, 345));
    QPushButton* defaults =
        button(frame, u"cmdDefaults"_s, u"&Restore Defaults"_s, twips(4320, 5160, 1620, 345));
    QPushButton* load =
        button(this, u"cmdLoadResults"_s, u"&Load Saved Results"_s, twips(360, 6000, 2340, 345));
    QPushButton* start =
        button(this, u"cmdStart"_s, u"&Start Search"_s, twips(3720, 6000, 2340, 345));

    connect(save, &QPushButton::clicked, this, &frmStart::saveConfiguration);
    connect(defaults, &QPushButton::clicked, this, &frmStart::RestoreDefaults);
    connect(start, &QPushButton::clicked, this, &frmStart::startSearch);
    connect(load, &QPushButton::clicked, this, &frmStart::LoadRequested);

    ShowSettings();
}

void frmStart::ShowSettings() {
    const AppSettingsRecord& settings = AppSettings();
    txtMaxResults_->setText(QString::number(settings.MaxResults));
    txtMaxPosition_->setText(QString::number(settings.MaxRank));
    txtMaxThreads_->setText(QString::number(settings.MaxThreads));
    txtMinPageRank_->setText(QString::number(settings.MinPR));
    txtMinLinks_->setText(QString::number(settings.MinInboundLinks));
    chkOutBound_->setChecked(settings.CountOutbound);
}

bool frmStart::ValidateInput() {
    const NumberRule rules[] = {
        {txtMaxResults_, 0, 99999,
         u"Please enter a number between 0 (unlimited) and 99999 to continue!"_s},
        {txtMaxPosition_, 0, 99999,
         u"Please enter a number between 0 (no max) and 99999 to continue!"_s},
        {txtMaxThreads_, 1, 10, u"Please enter a number between 1 and 10 to continue!"_s},
        {txtMinPageRank_, 0, 10, u"Please enter a number between 0 and 10 to continue!"_s},
        {txtMinLinks_, 0, 99999, u"Please enter a number between 0 and 99999 to continue!"_s},
    };
    for (const NumberRule& rule : rules) {
        if (!ValidateField(rule.box->text(), true, NumberField, 0, 0, rule.minimum, rule.maximum)) {
            messageboxes::Show(this,
                               {rule.message, u"Invalid Entry"_s, messageboxes::Icon::Critical});
            rule.box->setFocus();
            return false;
        }
    }
    return true;
}

SearchLimits frmStart::Limits() const {
    auto integer = [](const QLineEdit* box) { return TextToInteger(box->text()).value_or(0); };
    return {integer(txtMaxResults_), integer(txtMaxPosition_), integer(txtMaxThreads_),
            integer(txtMinPageRank_), integer(txtMinLinks_)};
}

void frmStart::saveConfiguration() {
    if (!ValidateInput())
        return;
    const SearchLimits limits = Limits();
    AppSettingsRecord& settings = AppSettings();
    settings.MaxRank = limits.maxPosition;
    settings.MaxResults = limits.maxResults;
    settings.MaxThreads = quint8(limits.maxThreads);
    settings.MinPR = quint8(limits.minPageRank);
    settings.MinInboundLinks = limits.minLinks;
    settings.CountOutbound = chkOutBound_->isChecked();
    SaveSettings();
    messageboxes::Show(this,
                       {u"Configuration saved!"_s, u"Saved"_s, messageboxes::Icon::Information});
}

void frmStart::startSearch() {
    const QString text = txtKeywords_->toPlainText();
    // Only line breaks or spaces are no phrases either.
    if (BuildJobs(text, 0, false).isEmpty()) {
        messageboxes::Show(this, {u"Please input some keywords to start your search!"_s,
                                  u"Input Required!"_s, messageboxes::Icon::Critical});
        txtKeywords_->setFocus();
        return;
    }
    if (!ValidateInput())
        return;
    const SearchLimits limits = Limits();
    emit SearchRequested(BuildJobs(text, limits.maxPosition, chkOutBound_->isChecked()), limits);
}

void frmStart::RestoreDefaults() {
    txtKeywords_->clear();
    RestoreDefaultSettings();
    SaveSettings();
    ShowSettings();
    txtKeywords_->setFocus();
}
