// The folder browser: the folder tree of the file system with its mount
// points (removable media among them) to choose the installation folder.
#pragma once

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeView>

#include "inst_main.h"

class QFileSystemModel;

namespace t5::setup {

// The mount points to offer: "/" first, then the others in the order the
// system lists them, without the kernel's own file systems.
QStringList mount_points();

// The mount point a path lies on (the longest one that contains it).
QString mount_point_of(const QStringList &mounts, const QString &path);

class Tinit_path_form : public QDialog {
    Q_OBJECT
public:
    Tinit_path_form(setup_state &state, t5::lang::localization &loc, QWidget *parent = nullptr);

    // Fills the browser with the install path and runs it modally; true when
    // it was closed with OK (the install path then is the chosen folder).
    bool choose();
    // Fills the browser with the install path (what choose() does first).
    void fill();

    void DriveComboBox1Change();
    void path_editExit();
    void ok_buttonClick();
    void cansel_buttonClick();

    // The folder the tree shows as current.
    QString current_folder() const;
    // Moves the tree (and the drive list) to a folder.
    void show_folder(const QString &folder);

    QLabel *pathlab, *dirlab, *disklab;
    QLineEdit *path_edit;
    QTreeView *DirectoryListBox1;
    QComboBox *DriveComboBox1;
    QPushButton *ok_button, *cansel_button;

protected:
    void showEvent(QShowEvent *event) override;

private:
    setup_state &state_;
    t5::lang::localization &loc_;
    QFileSystemModel *model_;
    bool accepted_ = false;
    bool events_ = true;
    int drive_index_ = 0;
};

}  // namespace t5::setup
