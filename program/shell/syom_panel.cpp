// The portable storage panel: reading the list, clearing, and the check
// before a download of one of its files.
#include "syom_panel.h"

#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "control_table.h"
#include "dialog_service.h"
#include "lang_updaters.h"
#include "syom_format.h"
#include "syom_read.h"

namespace t5::shell {
namespace {

// The length is passed explicitly, so bytes after an embedded zero are kept.
QString qtext(const std::string &s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

syom_panel::syom_panel(const library_table &lib, t5::lang::localization &loc, std::function<void()> select_port,
                       QWidget *parent)
    : QWidget(parent), lib_(lib), loc_(loc), select_port_(std::move(select_port))
{
    setObjectName(QStringLiteral("syom_panel"));
    using f = syom_panel;
    static constexpr control_row<syom_panel> rows[] = {
        {control<&f::syom_head_label>, "syom_head_label"},
        {control<&f::syom_ListBox>, "syom_ListBox"},
        {control<&f::read_syom_button>, "read_syom_button", 1200, 1201},
        {control<&f::clear_syom_button>, "clear_syom_button", 1202, 1203},
    };
    const control_table<syom_panel> controls(*this, rows);
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(syom_head_label, 0, 0, 1, 2);
    // The list spans rows 1 to 3 beside the two buttons. Only row 3 stretches, so the buttons stay
    // at the top.
    grid->addWidget(syom_ListBox, 1, 0, 3, 1);
    grid->addWidget(read_syom_button, 1, 1);
    grid->addWidget(clear_syom_button, 2, 1);
    grid->setColumnStretch(0, 1);
    grid->setRowStretch(3, 1);
    controls.label(loc_);
    register_name(loc_, syom_ListBox, {160});

    // Both windows are made once and reused for every reading and clearing. The reading window
    // gets the panel so it can run read_list.
    read_form_ = new Tsyomread_form(loc_, *this, this);
    format_form_ = new Tsyom_format_form(loc_, this);
    connect(read_syom_button, &QPushButton::clicked, this, &syom_panel::read_syom_buttonClick);
    connect(clear_syom_button, &QPushButton::clicked, this, &syom_panel::clear_syom_buttonClick);
    connect(syom_ListBox, &QListWidget::itemSelectionChanged, this, &syom_panel::syom_ListBoxClick);
}

t5::routing::storage_texts syom_panel::texts() const
{
    // These six texts are the header and file-line texts handed to read_storage. They are fetched
    // on every call, so a reading uses the current language.
    return {loc_.text(1206), loc_.text(1207), loc_.text(1208), loc_.text(1209), loc_.text(1210), loc_.text(1211)};
}

// The reading window drives read_list, which reports progress through its step callback.
void syom_panel::read_syom_buttonClick() { dialog_service::current().exec(*read_form_); }

void syom_panel::syom_ListBoxClick()
{
    // itemSelectionChanged also fires when the selection is cleared, so the tooltip changes only
    // while an item is actually selected.
    if (QListWidgetItem *item = syom_ListBox->currentItem(); item && item->isSelected())
        syom_ListBox->setToolTip(item->text());
}

void syom_panel::read_list(const std::function<void(std::size_t index, std::size_t count)> &step,
                           const std::function<void(unsigned files)> &header_read)
{
    // The window's port and speed are handed to the library before every exchange with the
    // storage.
    if (select_port_)
        select_port_();
    const t5::routing::storage_texts t = texts();
    t5::routing::storage_calls calls;
    // These callbacks capture by reference. That holds because read_storage runs them before this
    // method returns. If the library function is missing, ok stays false.
    calls.gethead = [&](uint8_t *files, int32_t *free_bytes, bool *ok) {
        *ok = false;
        if (lib_.syom_gethead)
            lib_.syom_gethead(files, free_bytes, ok);
        // The list and the kinds are cleared only after a good header. A header that fails leaves
        // the previous reading in place.
        if (*ok) {
            syom_head_label->setText(qtext(t5::routing::header_line(t, *files, *free_bytes)));
            syom_ListBox->clear();
            kinds_.clear();
            if (header_read)
                header_read(*files);
        }
    };
    calls.getdirentry = [&](uint8_t index, tsyom_direntry *entry, bool *ok) {
        *ok = false;
        if (lib_.syom_getdirentry)
            lib_.syom_getdirentry(index, entry, ok);
        if (*ok) {
            // Each kind is stored under the entry's index. prepare_download later looks it up by
            // list row and reads the entry with that row as the index, so rows and indices are
            // taken to match.
            kinds_.set(index, entry->arc_kind);
            syom_ListBox->addItem(qtext(t5::routing::file_line(t, *entry)));
        }
    };
    const t5::routing::storage_reading r = t5::routing::read_storage(calls, t, step);
    // On failure, only error 1205 is shown. Entries added before the failure stay in the list.
    if (r.failed) {
        dialog_service::current().message(window(), pool_qtext(loc_, 1205), pool_qtext(loc_, t5::lang::box_caption_error),
                                          dialog_service::icon::error, dialog_service::ok);
        return;
    }
    // The first row is selected so that a download has a file chosen right away.
    if (syom_ListBox->count() > 0)
        syom_ListBox->setCurrentRow(0);
    // When cut() holds, warning 1220 is shown after the entries read have already been listed.
    if (r.cut())
        dialog_service::current().message(window(), pool_qtext(loc_, 1220), pool_qtext(loc_, t5::lang::box_caption_warning),
                                          dialog_service::icon::warning, dialog_service::ok);
}

void syom_panel::clear_syom_buttonClick()
{
    if (select_port_)
        select_port_();
    // The texts are set before every showing, so they follow the current language.
    format_form_->set_texts(pool_qtext(loc_, 1213), pool_qtext(loc_, 1214), pool_qtext(loc_, 1215));
    dialog_service::current().exec(*format_form_);
    // Any answer other than 1 stops here: No, closing the window, or cancelling the second
    // question.
    if (format_form_->clear_answer() != 1)
        return;
    bool ok = false;
    // If the library lacks syom_format, ok stays false and the error message follows.
    if (lib_.syom_format)
        lib_.syom_format(&ok);
    if (ok)
        dialog_service::current().message(window(), pool_qtext(loc_, 1217), pool_qtext(loc_, t5::lang::box_caption_information),
                                          dialog_service::icon::information, dialog_service::ok);
    else
        dialog_service::current().message(window(), pool_qtext(loc_, 1205), pool_qtext(loc_, t5::lang::box_caption_error),
                                          dialog_service::icon::error, dialog_service::ok);
}

bool syom_panel::prepare_download()
{
    const int row = syom_ListBox->currentRow();
    if (row < 0) {  // no file chosen: nothing to download
        dialog_service::current().message(window(), pool_qtext(loc_, 1205), pool_qtext(loc_, t5::lang::box_caption_error),
                                          dialog_service::icon::error, dialog_service::ok);
        return false;
    }
    // The kind comes from the last reading of the list, not from the storage itself.
    if (!kinds_.downloadable(row)) {
        dialog_service::current().message(window(), pool_qtext(loc_, 1212), pool_qtext(loc_, t5::lang::box_caption_error),
                                          dialog_service::icon::error, dialog_service::ok);
        return false;
    }
    tsyom_direntry entry {};
    bool ok = false;
    if (select_port_)
        select_port_();
    // The chosen entry is read again right before the download; only ok decides the result. Both a
    // missing library function and a failed read give error 1205.
    if (lib_.syom_getdirentry)
        lib_.syom_getdirentry(static_cast<uint8_t>(row), &entry, &ok);
    if (!ok) {
        dialog_service::current().message(window(), pool_qtext(loc_, 1205), pool_qtext(loc_, t5::lang::box_caption_error),
                                          dialog_service::icon::error, dialog_service::ok);
        return false;
    }
    return true;
}

}  // namespace t5::shell
