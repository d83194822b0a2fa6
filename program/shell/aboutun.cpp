// The About box.
#include "aboutun.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "lang_updaters.h"
#include "pictures.h"

namespace t5::shell {

// Builds the modal About box: a framed panel with the icon, the enlarged bold product name, the
// version from version_major and version_minor, and four text labels, with the OK button centred
// below.
TAboutBox::TAboutBox(t5::lang::localization &loc, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("AboutBox"));
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameShape(QFrame::StyledPanel);
    auto *grid = new QGridLayout(Panel1);

    // Each label is parented to Panel1, so it is deleted along with the panel.
    auto make_label = [this](const char *name) {
        auto *l = new QLabel(Panel1);
        l->setObjectName(QString::fromLatin1(name));
        return l;
    };
    ProgramIcon = make_label("ProgramIcon");
    ProgramIcon->setPixmap(program_icon(64));
    ProductName = make_label("ProductName");
    ProductName->setText(QStringLiteral("lorvex"));
    QFont bold = ProductName->font();
    bold.setBold(true);
    // The product name is drawn at 1.3 times the label font's point size.
    bold.setPointSizeF(bold.pointSizeF() * 1.3);
    ProductName->setFont(bold);
    Version = make_label("Version");
    Version->setText(QStringLiteral("Version %1.%2").arg(version_major).arg(version_minor));
    Label1 = make_label("Label1");
    Label2 = make_label("Label2");
    Label3 = make_label("Label3");
    maker_label = make_label("maker_label");

    // The icon spans the two rows beside the name and version; each text label spans both columns
    // below them.
    grid->addWidget(ProgramIcon, 0, 0, 2, 1, Qt::AlignTop);
    grid->addWidget(ProductName, 0, 1);
    grid->addWidget(Version, 1, 1);
    grid->addWidget(Label1, 2, 0, 1, 2);
    grid->addWidget(Label2, 3, 0, 1, 2);
    grid->addWidget(Label3, 4, 0, 1, 2);
    grid->addWidget(maker_label, 5, 0, 1, 2);
    layout->addWidget(Panel1);

    OKButton = new QPushButton(this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    // As the default button, OK is pressed by Enter.
    OKButton->setDefault(true);
    auto *buttons = new QHBoxLayout;
    // Equal stretches on both sides centre the button.
    buttons->addStretch(1);
    buttons->addWidget(OKButton);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

    // The title, the button and the four labels get their texts through register_caption with pool
    // text numbers; ProductName and Version are set directly above and do not go through it.
    register_caption(loc, this, 110);
    register_caption(loc, OKButton, 1411);
    register_caption(loc, Label1, 250);
    register_caption(loc, Label2, 251);
    register_caption(loc, Label3, 252);
    register_caption(loc, maker_label, 253);
}

}  // namespace t5::shell
