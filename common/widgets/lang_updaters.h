// The updaters that relabel Qt controls when the language changes.
#pragma once

#include <initializer_list>
#include <string_view>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

#include "lang/strings.h"
#include "lang/updaters.h"

namespace t5::widgets {

// Pool text in the current language as a QString.
inline QString pool_qtext(const t5::lang::localization &loc, int32_t id)
{
    return QString::fromStdString(loc.text(id));
}

// The caption of a message box in the current language: a plain word
// ("Error", "Warning", "Information") from the pool, any other as given.
inline QString box_caption_qtext(const t5::lang::localization &loc, std::string_view caption)
{
    if (const int32_t id = t5::lang::box_caption_id(caption))
        return pool_qtext(loc, id);
    return QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
}

// Sets the caption of a window, label, group box, button, check box, radio
// button, tab page or menu item; for any other kind of control it does
// nothing. A control that no longer exists is skipped.
class tcaption_updator : public t5::lang::tlang_updator {
public:
    tcaption_updator(const t5::lang::localization &loc, QObject *control, int32_t id)
        : loc_(loc), control_(control), id_(id)
    {
    }
    void update() override;

    // Sets the caption of a control as the updater does.
    static void set_caption(QObject *control, const QString &text);

private:
    const t5::lang::localization &loc_;
    QPointer<QObject> control_;
    int32_t id_;
};

// Sets the hint (tool tip) of a control or menu item.
class thint_updator : public t5::lang::tlang_updator {
public:
    thint_updator(const t5::lang::localization &loc, QObject *control, int32_t id)
        : loc_(loc), control_(control), id_(id)
    {
    }
    void update() override;

private:
    const t5::lang::localization &loc_;
    QPointer<QObject> control_;
    int32_t id_;
};

// A caption as words, without its access key mark: "E&xit" is "Exit", and
// "&&" stands for one "&".
QString without_access_key(const QString &caption);

// Names every field below root (root included) that a label is the buddy of
// by the label's words, so that screen readers read the label with the
// field. A label's caption updater renames its field at a language change.
void name_fields_by_labels(QWidget &root);

// Names a field that has no label of its own by pool texts joined with
// ", " (their access keys left out), at once and at every language change.
class tname_updator : public t5::lang::tlang_updator {
public:
    tname_updator(const t5::lang::localization &loc, QWidget *field, std::initializer_list<int32_t> ids)
        : loc_(loc), field_(field), ids_(ids)
    {
    }
    void update() override;

private:
    const t5::lang::localization &loc_;
    QPointer<QWidget> field_;
    std::vector<int32_t> ids_;
};

// Registers a name updater for a field and runs it.
void register_name(t5::lang::localization &loc, QWidget *field, std::initializer_list<int32_t> ids);

// Registers a caption updater and a hint updater (id 0: none).
void register_caption(t5::lang::localization &loc, QObject *control, int32_t caption_id, int32_t hint_id = 0);

}  // namespace t5::widgets
