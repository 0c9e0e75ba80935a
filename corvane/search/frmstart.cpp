/*
 * The search definition window. It lays out a keyword box and five numeric limits in sizes given
 * in twips and converted to pixels, loads the stored limits into the boxes, and turns the Start,
 * Save, Restore, Load and Settings buttons into actions. Start and Save both run ValidateInput
 * over every number box before Limits reads them; Start also needs at least one phrase and emits
 * SearchRequested with the jobs BuildJobs makes, while Load only emits LoadRequested. The note
 * under the inbound links box follows the source settings and is refreshed whenever they are shown
 * or accepted.
 */
#include "frmstart.h"

#include "corvane/app/appsettings.h"
#include "corvane/app/modmain.h"
#include "corvane/app/sourcesettings.h"
#include "corvane/platform/lynxgrid.h"
#include "corvane/platform/messageboxes.h"
#include "corvane/platform/windowlook.h"
#include "frmsettings.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::Literals::StringLiterals;

namespace {

// The textChanged handler cuts the keyword box back to this many characters.
constexpr int kMaxKeywordCharacters = 5000;
// The height in twips of both header bands.
constexpr int kBandTwips = 255;

int twips(int value) {
    return LynxGrid::TwipsToPixels(value);
}

// A control whose given size (in twips) is the least it may have: a larger font makes it
// larger, and the layout around it gives it the room.
template <typename Control>
Control* control(QWidget* parent, const QString& name, int widthTwips, int heightTwips) {
    auto* made = new Control(parent);
    made->setObjectName(name);
    // Takes the larger of the control's own minimum size hint and the twips request in each
    // dimension: a hint of 80 by 20 pixels against a request of 120 by 25 gives 120 by 25, while a
    // hint 150 pixels wide keeps its width of 150.
    made->setMinimumSize(
        made->minimumSizeHint().expandedTo({twips(widthTwips), twips(heightTwips)}));
    return made;
}

QLabel* label(QWidget* parent, const QString& name, const QString& text, int widthTwips) {
    QLabel* l = control<QLabel>(parent, name, widthTwips, 255);
    l->setText(text);
    // The minimum also grows to the text's size hint, so a long label is never clipped at a larger
    // font.
    l->setMinimumSize(l->minimumSize().expandedTo(l->sizeHint()));
    return l;
}

QLineEdit* numberBox(QWidget* parent, const QString& name, const QString& text, int maxLength) {
    // Every number box is at least one limits column wide, 1695 twips.
    QLineEdit* box = control<QLineEdit>(parent, name, 1695, 285);
    box->setText(text);
    // The callers cap the length at the digits of the largest allowed value: 5 for 99999, 2 for
    // 10.
    box->setMaxLength(maxLength);
    return box;
}

QPushButton* button(QWidget* parent, const QString& name, const QString& text, int widthTwips) {
    QPushButton* b = control<QPushButton>(parent, name, widthTwips, 345);
    b->setText(text);
    b->setMinimumSize(b->minimumSize().expandedTo(b->sizeHint()));
    return b;
}

// One number box, the range its value must lie in, and the message shown when it does not.
struct NumberRule {
    QLineEdit* box;
    LimitRange range;
    QString message;
};

} // namespace

frmStart::frmStart(QWidget* parent) : QWidget(parent) {
    setObjectName(u"frmStart"_s);
    setWindowTitle(
        u"Corvane %1.%2 - Define Search"_s.arg(CORVANE_VERSION_MAJOR).arg(CORVANE_VERSION_MINOR));
    setStyleSheet(
        u"frmStart, QGroupBox, QPushButton { background-color: %1; }"_s.arg(WindowGrey().name()));
    PaintGreyBackground(*this);

    // The window is laid out as given in twips (the frame 120 from the edges, the
    // controls 240 inside the frame, three columns of 1695 with 345 between them); the
    // sizes are the least, so that every text fits at the desktop's font.
    auto* frame = new QGroupBox(this);
    frame->setObjectName(u"Frame1"_s);

    QLabel* band1 = HeaderBand(u" Corvane Search Parameters"_s, u"Label1"_s, frame, kBandTwips);
    QLabel* keywordsLabel =
        label(frame, u"Label4"_s, u"Keyword(s) or URL(s) to Search (one per line)"_s, 4095);
    // At least 5775 by 2775 twips, and the box takes any extra height the frame gets.
    txtKeywords_ = control<QPlainTextEdit>(frame, u"txtKeywords"_s, 5775, 2775);
    txtKeywords_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without wrapping, each phrase stays on a line of its own on screen, matching the
    // one-per-line rule of its label.
    txtKeywords_->setLineWrapMode(QPlainTextEdit::NoWrap);
    connect(txtKeywords_, &QPlainTextEdit::textChanged, this, [this] {
        // A plain text box has no length limit of its own.
        const QString text = txtKeywords_->toPlainText();
        // setPlainText emits textChanged again, but the cut text then fits, so the handler stops
        // after that one extra pass.
        if (text.size() > kMaxKeywordCharacters) {
            QTextCursor cursor = txtKeywords_->textCursor();
            txtKeywords_->setPlainText(text.left(kMaxKeywordCharacters));
            // The caret is placed at the end of the kept text, so typing continues where the text
            // now ends.
            cursor.movePosition(QTextCursor::End);
            txtKeywords_->setTextCursor(cursor);
        }
    });

    QLabel* band2 = HeaderBand(u" Other Search Paremeters"_s, u"Label8"_s, frame, kBandTwips);
    // Grid rows: 0 and 1 hold the first three limits (labels above boxes), row 2 is an empty gap,
    // rows 3 and 4 hold the next two with the checkbox spanning both in column 2, row 5 holds the
    // note and row 6 the two buttons.
    auto* limits = new QGridLayout;
    limits->setHorizontalSpacing(twips(345));
    limits->setVerticalSpacing(0);
    limits->addWidget(label(frame, u"Label2"_s, u"Maximum Total Results"_s, 1695), 0, 0);
    txtMaxResults_ = numberBox(frame, u"txtMaxResults"_s, u"100"_s, 5);
    limits->addWidget(txtMaxResults_, 1, 0);
    limits->addWidget(label(frame, u"Label3"_s, u"Maximum Site Position"_s, 1695), 0, 1);
    txtMaxPosition_ = numberBox(frame, u"txtMaxPosition"_s, u"100"_s, 5);
    limits->addWidget(txtMaxPosition_, 1, 1);
    limits->addWidget(label(frame, u"Label5"_s, u"Maximum Threads"_s, 1695), 0, 2);
    txtMaxThreads_ = numberBox(frame, u"txtMaxThreads"_s, u"3"_s, 2);
    limits->addWidget(txtMaxThreads_, 1, 2);
    // The empty row 2 keeps 75 twips between the two groups of limits.
    limits->setRowMinimumHeight(2, twips(75));
    limits->addWidget(label(frame, u"Label6"_s, u"Minimum Page Rank"_s, 1695), 3, 0);
    txtMinPageRank_ = numberBox(frame, u"txtMinPageRank"_s, u"3"_s, 2);
    limits->addWidget(txtMinPageRank_, 4, 0);
    limits->addWidget(label(frame, u"Label7"_s, u"Minimum Inbound Links"_s, 1695), 3, 1);
    txtMinLinks_ = numberBox(frame, u"txtMinLinks"_s, u"10"_s, 5);
    limits->addWidget(txtMinLinks_, 4, 1);
    // Says so when inbound links are not checked, so the minimum does not apply.
    lblLinksNote_ = new QLabel(u"Not applied: inbound links are not checked (Settings)"_s, frame);
    lblLinksNote_->setObjectName(u"lblLinksNote"_s);
    lblLinksNote_->setStyleSheet(u"color: #800000;"_s);
    // Kept in the layout while hidden, so the window does not change its size.
    QSizePolicy notePolicy = lblLinksNote_->sizePolicy();
    notePolicy.setRetainSizeWhenHidden(true);
    lblLinksNote_->setSizePolicy(notePolicy);
    chkOutBound_ = control<QCheckBox>(frame, u"chkOutBound"_s, 1695, 375);
    chkOutBound_->setText(u"Count/Show Outbound Links"_s);
    chkOutBound_->setMinimumSize(chkOutBound_->minimumSize().expandedTo(chkOutBound_->sizeHint()));
    // The checkbox spans rows 3 and 4, centred beside both the labels and the boxes of that group.
    limits->addWidget(chkOutBound_, 3, 2, 2, 1, Qt::AlignVCenter);
    // Equal stretch makes the three columns share the width evenly.
    for (int column = 0; column < 3; ++column)
        limits->setColumnStretch(column, 1);

    QPushButton* save = button(frame, u"cmdSave"_s, u"&Save Configuration"_s, 3780);
    QPushButton* defaults = button(frame, u"cmdDefaults"_s, u"&Restore Defaults"_s, 1620);
    limits->addWidget(lblLinksNote_, 5, 1, 1, 2, Qt::AlignTop);
    // Row 5 reserves the note's height plus 120 twips whether or not the note is shown.
    limits->setRowMinimumHeight(5, lblLinksNote_->sizeHint().height() + twips(120));
    // Save spans columns 0 and 1; Restore sits alone in column 2.
    limits->addWidget(save, 6, 0, 1, 2);
    limits->addWidget(defaults, 6, 2);

    auto* inside = new QVBoxLayout;
    inside->setContentsMargins(twips(240), 0, twips(240), twips(270));
    inside->setSpacing(0);
    inside->addWidget(keywordsLabel);
    // Only the keyword box takes extra height inside the frame.
    inside->addWidget(txtKeywords_, 1);
    auto* insideLimits = new QVBoxLayout;
    insideLimits->setContentsMargins(twips(240), 0, twips(240), twips(270));
    insideLimits->addLayout(limits);
    auto* frameLayout = new QVBoxLayout(frame);
    frameLayout->setContentsMargins(0, 0, 0, 0);
    frameLayout->setSpacing(twips(135));
    frameLayout->addWidget(band1);
    frameLayout->addLayout(inside, 1);
    frameLayout->addWidget(band2);
    frameLayout->addLayout(insideLimits);

    QPushButton* load = button(this, u"cmdLoadResults"_s, u"&Load Saved Results"_s, 2340);
    QPushButton* start = button(this, u"cmdStart"_s, u"&Start Search"_s, 2340);
    QPushButton* settingsButton = button(this, u"cmdSettings"_s, u"Se&ttings..."_s, 1200);
    auto* commands = new QHBoxLayout;
    commands->setContentsMargins(twips(240), 0, twips(240), 0);
    commands->addWidget(load);
    // The two stretches keep Settings centred between Load on the left and Start on the right.
    commands->addStretch();
    commands->addWidget(settingsButton);
    commands->addStretch();
    commands->addWidget(start);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(twips(120), twips(120), twips(120), twips(180));
    layout->setSpacing(twips(105));
    layout->addWidget(frame, 1);
    layout->addLayout(commands);
    setMinimumSize(twips(6525), twips(6525));
    // Fixed at the larger of the layout's size hint and 6525 by 6525 twips, so the window cannot
    // be resized but still grows with a larger font.
    setFixedSize(layout->sizeHint().expandedTo(minimumSize()));

    connect(save, &QPushButton::clicked, this, &frmStart::saveConfiguration);
    connect(defaults, &QPushButton::clicked, this, &frmStart::RestoreDefaults);
    connect(start, &QPushButton::clicked, this, &frmStart::startSearch);
    connect(load, &QPushButton::clicked, this, &frmStart::LoadRequested);
    connect(settingsButton, &QPushButton::clicked, this, &frmStart::editSettings);

    // The stored limits replace the defaults the number boxes were created with.
    ShowSettings();
}

void frmStart::ShowSettings() {
    // The five limits come from SearchLimits::Stored, while the outbound checkbox reads
    // AppSettings directly.
    const SearchLimits stored = SearchLimits::Stored();
    txtMaxResults_->setText(QString::number(stored.maxResults));
    txtMaxPosition_->setText(QString::number(stored.maxPosition));
    txtMaxThreads_->setText(QString::number(stored.maxThreads));
    txtMinPageRank_->setText(QString::number(stored.minPageRank));
    txtMinLinks_->setText(QString::number(stored.minLinks));
    chkOutBound_->setChecked(AppSettings().CountOutbound);
    showLinksNote();
}

void frmStart::showLinksNote() {
    // Read afresh on each call, so the note follows the settings as last saved.
    lblLinksNote_->setVisible(!LoadSourceSettings().CheckInboundLinks());
}

void frmStart::editSettings() {
    frmSettings settings(this);
    // Only an accepted dialog can have changed the settings, so the note is refreshed only then.
    if (settings.exec() == QDialog::Accepted)
        showLinksNote();
}

bool frmStart::ValidateInput() {
    // The rules are checked in this order and the first failing box is reported and focused, so at
    // most one message appears per attempt.
    const NumberRule rules[] = {
        {txtMaxResults_, kMaxResultsRange,
         u"Please enter a number between 0 (unlimited) and 99999 to continue!"_s},
        {txtMaxPosition_, kMaxPositionRange,
         u"Please enter a number between 0 (no max) and 99999 to continue!"_s},
        {txtMaxThreads_, kMaxThreadsRange,
         u"Please enter a number between 1 and 10 to continue!"_s},
        {txtMinPageRank_, kMinPageRankRange,
         u"Please enter a number between 0 and 10 to continue!"_s},
        {txtMinLinks_, kMinLinksRange, u"Please enter a number between 0 and 99999 to continue!"_s},
    };
    for (const NumberRule& rule : rules) {
        if (!ValidateField(rule.box->text(), true, NumberField, 0, 0, rule.range.minimum,
                           rule.range.maximum)) {
            messageboxes::Show(this,
                               {rule.message, u"Invalid Entry"_s, messageboxes::Icon::Critical});
            rule.box->setFocus();
            return false;
        }
    }
    return true;
}

SearchLimits frmStart::Limits() const {
    // Runs after ValidateInput; text that does not convert to an integer gives 0.
    auto integer = [](const QLineEdit* box) { return TextToInteger(box->text()).value_or(0); };
    // The values must follow SearchLimits' member order: results, position, threads, page rank,
    // links.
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
    // ValidateInput has held threads and page rank to the ranges its messages give, at most 10, so
    // the narrowing to quint8 keeps their values.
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
    // The keyword check comes first, so an empty box is reported before any number error.
    if (!ValidateInput())
        return;
    const SearchLimits limits = Limits();
    emit SearchRequested(BuildJobs(text, limits.maxPosition, chkOutBound_->isChecked()), limits);
}

void frmStart::RestoreDefaults() {
    txtKeywords_->clear();
    // The restored defaults are saved at once, so the stored configuration changes too, not only
    // the boxes.
    RestoreDefaultSettings();
    SaveSettings();
    // ShowSettings then puts the restored values in the boxes and refreshes the links note.
    ShowSettings();
    txtKeywords_->setFocus();
}
