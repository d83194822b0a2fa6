// The language dialog, shown first: Russian or English for every setup text.
#pragma once

#include <QDialog>
#include <QPushButton>
#include <QRadioButton>

#include "inst_main.h"

class QGroupBox;

namespace t5::setup {

class Tlangform : public QDialog {
    Q_OBJECT
public:
    Tlangform(setup_state &state, t5::lang::localization &loc, QWidget *parent = nullptr);

    // Runs the dialog modally; afterwards the stop flag tells whether a
    // language was chosen.
    void run();

    void Button1Click();
    void Button2Click();

    QGroupBox *RadioGroup1;
    QRadioButton *russian_radio, *english_radio;
    QPushButton *Button1, *Button2;

private:
    setup_state &state_;
    t5::lang::localization &loc_;
};

}  // namespace t5::setup
