// The language dialog.
#include "langfrm.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "widgets/caption_room.h"
#include "widgets/dialog_service.h"

namespace t5::setup {

// The texts are fixed English words, because no language has been chosen when this dialog shows.
// Russian is preselected and OK is the default button, so Enter accepts Russian.
Tlangform::Tlangform(setup_state &state, t5::lang::localization &loc, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint),
      state_(state), loc_(loc)
{
    setObjectName(QStringLiteral("langform"));
    setWindowTitle(QStringLiteral("Select the language of install program"));
    RadioGroup1 = new QGroupBox(this);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    russian_radio = new QRadioButton(QStringLiteral("Russian"), RadioGroup1);
    english_radio = new QRadioButton(QStringLiteral("English"), RadioGroup1);
    russian_radio->setObjectName(QStringLiteral("russian_radio"));
    english_radio->setObjectName(QStringLiteral("english_radio"));
    russian_radio->setChecked(true);
    auto *items = new QVBoxLayout(RadioGroup1);
    items->addWidget(russian_radio);
    items->addWidget(english_radio);
    Button1 = new QPushButton(QStringLiteral("OK"), this);
    Button2 = new QPushButton(QStringLiteral("Cancel"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button2->setObjectName(QStringLiteral("Button2"));
    Button1->setDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto *all = new QVBoxLayout(this);
    all->addWidget(RadioGroup1);
    all->addLayout(buttons);
    // The dialog takes its layout's size and cannot be resized.
    all->setSizeConstraint(QLayout::SetFixedSize);
    t5::widgets::keep_caption_room(this);
    connect(Button1, &QPushButton::clicked, this, &Tlangform::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &Tlangform::Button2Click);
}

void Tlangform::run()
{
    // stop is set before the dialog runs, so closing it by the title bar also ends the setup. Only
    // Button1Click clears it.
    state_.stop = true;
    t5::widgets::dialog_service::current().exec(*this);
}

void Tlangform::Button1Click()
{
    state_.stop = false;
    // The language is set before accept, so every text fetched afterwards uses it.
    loc_.set_language(english_radio->isChecked() ? t5::lang::english : t5::lang::russian);
    accept();
}

void Tlangform::Button2Click()
{
    // Ends the setup: main sees stop set and returns without preparing the main window.
    state_.stop = true;
    reject();
}

}  // namespace t5::setup
