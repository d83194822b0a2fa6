// The About box: program name, version and the maker's line.
#pragma once

#include <QDialog>

#include "lang/strings.h"

class QFrame;
class QLabel;
class QPushButton;

namespace t5::shell {

// Version numbers fixed at compile time; inline so every file that includes this header shares one
// definition.
inline constexpr int version_major = 1;
inline constexpr int version_minor = 1;

// The controls are public members, each null until assigned, so a caller can reach any of them
// once the box is built.
class TAboutBox : public QDialog {
    Q_OBJECT
public:
    TAboutBox(t5::lang::localization &loc, QWidget *parent = nullptr);

    QFrame *Panel1 = nullptr;
    QLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Version = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *maker_label = nullptr;
    QPushButton *OKButton = nullptr;
};

}  // namespace t5::shell
