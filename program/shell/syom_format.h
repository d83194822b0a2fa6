// The window that asks twice before the portable storage is cleared.
#pragma once

#include <QDialog>

#include "lang/strings.h"

class QLabel;
class QPushButton;

namespace t5::shell {

class Tsyom_format_form : public QDialog {
    Q_OBJECT
public:
    Tsyom_format_form(t5::lang::localization &loc, QWidget *parent = nullptr);

    // 1 when the operator confirmed the clearing, otherwise 0.
    int32_t clear_answer() const { return answer_; }
    // Sets the texts before each showing.
    void set_texts(const QString &question, const QString &yes, const QString &no);

    void yes_butClick();
    void no_butClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    t5::lang::localization &loc_;
    int32_t answer_ = 0;
    QLabel *Label1 = nullptr;
    QPushButton *yes_but = nullptr, *no_but = nullptr;
};

}  // namespace t5::shell
