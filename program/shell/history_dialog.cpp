// The history dialog.
#include "history_dialog.h"

#include <algorithm>

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFontMetrics>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "caption.h"
#include "lang_updaters.h"
#include "times.h"

namespace t5::shell {

namespace {

// Returns the text with this id in loc's current language, turned from the std::string it returns
// into a QString.
QString qtext(const t5::lang::localization &loc, int32_t id) { return QString::fromStdString(loc.text(id)); }

// Meter wall-clock seconds as a date-time without a zone, and back.
QDateTime to_qt(int64_t wall) { return QDateTime::fromSecsSinceEpoch(wall, Qt::UTC); }
// Both this and to_qt treat the seconds as UTC, so no zone shift is added either way; for example,
// 3600 shows as 1970-01-01 01:00 and reads back as 3600.
int64_t from_qt(const QDateTime &t) { return t.toSecsSinceEpoch(); }

}  // namespace

history_dialog::history_dialog(const t5::lang::localization &loc, std::vector<t5::history::meter_summary> meters,
                               QWidget *parent)
    : QDialog(parent), meters_(std::move(meters))
{
    setObjectName(QStringLiteral("history_dialog"));
    setWindowTitle(qtext(loc, 1302));
    meter_label = new QLabel(qtext(loc, 1303), this);
    from_label = new QLabel(qtext(loc, 1304), this);
    to_label = new QLabel(qtext(loc, 1305), this);
    meter_combo = new QComboBox(this);
    meter_combo->setObjectName(QStringLiteral("history_meter_combo"));
    from_edit = new QDateTimeEdit(this);
    from_edit->setObjectName(QStringLiteral("history_from_edit"));
    to_edit = new QDateTimeEdit(this);
    to_edit->setObjectName(QStringLiteral("history_to_edit"));
    for (QDateTimeEdit *e : {from_edit, to_edit}) {
        // Both edits work in UTC, so the minutes shown are the meter's wall-clock values and are
        // not moved by the local time zone.
        e->setTimeSpec(Qt::UTC);
        e->setDisplayFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
        e->setCalendarPopup(true);
    }
    ok_button = new QPushButton(qtext(loc, 1306), this);
    ok_button->setObjectName(QStringLiteral("history_ok_button"));
    ok_button->setDefault(true);
    cancel_button = new QPushButton(qtext(loc, 1307), this);
    cancel_button->setObjectName(QStringLiteral("history_cancel_button"));

    // There is one item per meter, in the order of meters_, so a combo index is also an index into
    // meters_; each item shows the serial followed by the family in brackets.
    for (const t5::history::meter_summary &m : meters_)
        meter_combo->addItem(QStringLiteral("%1 (%2)").arg(m.serial).arg(QString::fromStdString(m.family)));

    meter_label->setBuddy(meter_combo);
    from_label->setBuddy(from_edit);
    to_label->setBuddy(to_edit);
    name_fields_by_labels(*this);
    auto *grid = new QGridLayout;
    grid->addWidget(meter_label, 0, 0);
    grid->addWidget(meter_combo, 0, 1);
    grid->addWidget(from_label, 1, 0);
    grid->addWidget(from_edit, 1, 1);
    grid->addWidget(to_label, 2, 0);
    grid->addWidget(to_edit, 2, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_button);
    buttons->addWidget(cancel_button);
    auto *page = new QGridLayout(this);
    page->addLayout(grid, 0, 0);
    page->addLayout(buttons, 1, 0);

    // This is connected before the call below, so every later choice of meter also replaces the
    // range.
    connect(meter_combo, &QComboBox::currentIndexChanged, this, &history_dialog::meter_changed);
    connect(ok_button, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_button, &QPushButton::clicked, this, &QDialog::reject);
    // With no meters there is nothing to pick, so OK stays off and chosen() would return null.
    ok_button->setEnabled(!meters_.empty());
    // Fills the range for the first meter; an empty combo gives -1, which meter_changed ignores.
    meter_changed(meter_combo->currentIndex());

    // Wide enough for its title beside the title bar's icon and buttons (a
    // title bar writes in bold).
    QFont bold = font();
    bold.setBold(true);
    // This is the room the title bar needs besides the title text, worked out as the current width
    // minus caption_room.
    const int title_bar_least = width() - caption_room(*this);
    const int title_width = QFontMetrics(bold).horizontalAdvance(windowTitle());
    // The larger of the two wins: the layout's own hint, or the title plus that room plus 24
    // pixels; for example, a 200-pixel title with 120 of room asks for at least 344.
    setMinimumWidth(std::max(sizeHint().width(), title_width + title_bar_least + 24));
}

void history_dialog::meter_changed(int index)
{
    // An index out of range, such as -1 from an empty combo, leaves both edits as they are.
    if (index < 0 || static_cast<size_t>(index) >= meters_.size())
        return;
    // The whole history of the meter, as far as it goes.
    const t5::history::meter_summary &m = meters_[static_cast<size_t>(index)];
    from_edit->setDateTime(to_qt(m.first_time));
    to_edit->setDateTime(to_qt(m.last_time));
}

const t5::history::meter_summary *history_dialog::chosen() const
{
    const int i = meter_combo->currentIndex();
    // Uses the same bounds check as meter_changed; the pointer points into meters_, which nothing
    // changes after construction.
    return i >= 0 && static_cast<size_t>(i) < meters_.size() ? &meters_[static_cast<size_t>(i)] : nullptr;
}

int64_t history_dialog::from() const { return from_qt(from_edit->dateTime()); }
// The minute shown as the end takes its records in.
int64_t history_dialog::to() const { return from_qt(to_edit->dateTime()) + 59; }

}  // namespace t5::shell
