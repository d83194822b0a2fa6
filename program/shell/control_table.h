// A form's controls as one table. Each row names the member that holds a
// control, the control's object name and the pool numbers of its caption and
// hint (0: none). The table makes the controls into their members and names
// them; once they sit in their places it registers the language updaters of
// their captions and hints and runs them. A caption is thus written only as
// its number in the row, and the updaters relabel it at a language change.
//
//     static constexpr control_row<form> rows[] = {
//         {control<&form::ok_button>, "ok_button", 122, 123},
//         {control<&form::items, 0>, "item_0", 136},   // element 0 of an array
//     };
//     const control_table<form> controls(*this, rows);   // made and named
//     ... layouts ...
//     controls.label(loc);                               // captions and hints
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include <QObject>
#include <QString>

#include "lang/strings.h"
#include "lang_updaters.h"

namespace t5::shell {

template <typename Form>
struct control_row {
    QObject *(*make)(Form &form);  // makes the control, a child of the form, into its member
    const char *name;
    int32_t caption = 0;
    int32_t hint = 0;
};

namespace control_detail {

template <typename Member>
struct member;

template <typename Form, typename W>
struct member<W *Form::*> {
    using form = Form;
    using control = W;
    static W *&slot(Form &f, W *Form::*m, std::size_t) { return f.*m; }
};

template <typename Form, typename W, std::size_t N>
struct member<std::array<W *, N> Form::*> {
    using form = Form;
    using control = W;
    static W *&slot(Form &f, std::array<W *, N> Form::*m, std::size_t i) { return (f.*m).at(i); }
};

}  // namespace control_detail

// The maker of a row: a new control of the member's type, a child of the
// form (layouts move it to its place), stored in the member or, for an array
// member, in its element Index.
template <auto Member, std::size_t Index = 0>
QObject *control(typename control_detail::member<decltype(Member)>::form &form)
{
    using traits = control_detail::member<decltype(Member)>;
    auto *made = new typename traits::control(&form);
    traits::slot(form, Member, Index) = made;
    return made;
}

template <typename Form>
class control_table {
public:
    // Makes and names the control of every row.
    control_table(Form &form, std::span<const control_row<Form>> rows) : rows_(rows)
    {
        made_.reserve(rows.size());
        for (const control_row<Form> &row : rows) {
            QObject *c = row.make(form);
            c->setObjectName(QString::fromLatin1(row.name));
            made_.push_back(c);
        }
    }

    // Registers the caption and hint updaters of the controls and runs them,
    // so that they show their texts in the current language. Called when
    // the controls sit in their places: a tab page's caption is its tab's.
    void label(t5::lang::localization &loc) const
    {
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            if (rows_[i].caption)
                loc.updaters().add(std::make_unique<tcaption_updator>(loc, made_[i], rows_[i].caption))->update();
            if (rows_[i].hint)
                loc.updaters().add(std::make_unique<thint_updator>(loc, made_[i], rows_[i].hint))->update();
        }
    }

private:
    std::span<const control_row<Form>> rows_;
    std::vector<QObject *> made_;
};

}  // namespace t5::shell
