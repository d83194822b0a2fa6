// The folder browser.
#include "inipath.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QScreen>
#include <QStorageInfo>

#include <unistd.h>

#include "widgets/caption_room.h"
#include "widgets/dialog_service.h"
#include "widgets/lang_updaters.h"

namespace t5::setup {

using t5::widgets::dialog_service;

QStringList mount_points()
{
    // File systems of the kernel and of containers that hold nothing to
    // install into.
    static const QStringList pseudo = {
        QStringLiteral("proc"),     QStringLiteral("sysfs"),   QStringLiteral("devtmpfs"), QStringLiteral("devpts"),
        QStringLiteral("cgroup"),   QStringLiteral("cgroup2"), QStringLiteral("securityfs"), QStringLiteral("pstore"),
        QStringLiteral("debugfs"),  QStringLiteral("tracefs"), QStringLiteral("mqueue"),   QStringLiteral("hugetlbfs"),
        QStringLiteral("bpf"),      QStringLiteral("configfs"), QStringLiteral("fusectl"), QStringLiteral("autofs"),
        QStringLiteral("binfmt_misc"), QStringLiteral("efivarfs"), QStringLiteral("nsfs"), QStringLiteral("rpc_pipefs"),
        QStringLiteral("squashfs"),
    };
    QStringList out {QStringLiteral("/")};
    for (const QStorageInfo &s : QStorageInfo::mountedVolumes()) {
        const QString root = s.rootPath();
        if (!s.isValid() || root == QStringLiteral("/") || out.contains(root))
            continue;
        if (pseudo.contains(QString::fromLatin1(s.fileSystemType())))
            continue;
        if (root.startsWith(QStringLiteral("/proc")) || root.startsWith(QStringLiteral("/sys")) ||
            root.startsWith(QStringLiteral("/dev")) || root.startsWith(QStringLiteral("/run/user")) ||
            root == QStringLiteral("/run") || root.startsWith(QStringLiteral("/run/lock")) ||
            root.startsWith(QStringLiteral("/snap/")))
            continue;
        out << root;
    }
    return out;
}

QString mount_point_of(const QStringList &mounts, const QString &path)
{
    QString best = QStringLiteral("/");
    for (const QString &m : mounts) {
        const bool inside = path == m || path.startsWith(m.endsWith(QLatin1Char('/')) ? m : m + QLatin1Char('/'));
        if (inside && m.size() > best.size())
            best = m;
    }
    return best;
}

Tinit_path_form::Tinit_path_form(setup_state &state, t5::lang::localization &loc, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint),
      state_(state), loc_(loc)
{
    setObjectName(QStringLiteral("init_path_form"));
    pathlab = new QLabel(this);
    dirlab = new QLabel(this);
    disklab = new QLabel(this);
    path_edit = new QLineEdit(this);
    DirectoryListBox1 = new QTreeView(this);
    DriveComboBox1 = new QComboBox(this);
    ok_button = new QPushButton(QStringLiteral("OK"), this);
    cansel_button = new QPushButton(this);
    pathlab->setObjectName(QStringLiteral("pathlab"));
    dirlab->setObjectName(QStringLiteral("dirlab"));
    disklab->setObjectName(QStringLiteral("disklab"));
    path_edit->setObjectName(QStringLiteral("path_edit"));
    DirectoryListBox1->setObjectName(QStringLiteral("DirectoryListBox1"));
    DriveComboBox1->setObjectName(QStringLiteral("DriveComboBox1"));
    ok_button->setObjectName(QStringLiteral("ok_button"));
    cansel_button->setObjectName(QStringLiteral("cansel_button"));
    pathlab->setBuddy(path_edit);
    dirlab->setBuddy(DirectoryListBox1);
    disklab->setBuddy(DriveComboBox1);

    model_ = new QFileSystemModel(this);
    model_->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot);
    model_->setRootPath(QStringLiteral("/"));
    DirectoryListBox1->setModel(model_);
    for (int c = 1; c < model_->columnCount(); ++c)
        DirectoryListBox1->hideColumn(c);
    DirectoryListBox1->header()->hide();
    DirectoryListBox1->setMinimumSize(360, 260);
    DriveComboBox1->addItems(mount_points());

    auto *grid = new QGridLayout;
    grid->addWidget(pathlab, 0, 0);
    grid->addWidget(path_edit, 1, 0);
    grid->addWidget(dirlab, 2, 0);
    grid->addWidget(DirectoryListBox1, 3, 0);
    grid->addWidget(disklab, 4, 0);
    grid->addWidget(DriveComboBox1, 5, 0);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(ok_button);
    buttons->addWidget(cansel_button);
    grid->addLayout(buttons, 6, 0);
    setLayout(grid);
    grid->setSizeConstraint(QLayout::SetFixedSize);
    t5::widgets::keep_caption_room(this);

    using t5::widgets::register_caption;
    register_caption(loc_, this, 600);
    register_caption(loc_, pathlab, 601);
    register_caption(loc_, dirlab, 602);
    register_caption(loc_, disklab, 603);
    register_caption(loc_, cansel_button, 604);

    connect(DriveComboBox1, &QComboBox::currentIndexChanged, this, [this] {
        if (events_)
            DriveComboBox1Change();
    });
    connect(DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (events_)
            path_edit->setText(current_folder());
    });
    connect(path_edit, &QLineEdit::returnPressed, ok_button, [this] { ok_button->setFocus(); });
    connect(path_edit, &QLineEdit::editingFinished, this, &Tinit_path_form::path_editExit);
    connect(ok_button, &QPushButton::clicked, this, &Tinit_path_form::ok_buttonClick);
    connect(cansel_button, &QPushButton::clicked, this, &Tinit_path_form::cansel_buttonClick);
}

QString Tinit_path_form::current_folder() const
{
    const QModelIndex i = DirectoryListBox1->currentIndex();
    return i.isValid() ? model_->filePath(i) : DriveComboBox1->currentText();
}

void Tinit_path_form::show_folder(const QString &folder)
{
    const bool events = events_;
    events_ = false;
    const QString mount = mount_point_of(mount_points(), folder);
    int drive = DriveComboBox1->findText(mount);
    if (drive < 0) {
        DriveComboBox1->addItem(mount);
        drive = DriveComboBox1->count() - 1;
    }
    DriveComboBox1->setCurrentIndex(drive);
    drive_index_ = drive;
    DirectoryListBox1->setRootIndex(model_->index(mount));
    const QModelIndex i = model_->index(folder);
    DirectoryListBox1->setCurrentIndex(i);
    DirectoryListBox1->scrollTo(i);
    events_ = events;
}

void Tinit_path_form::fill()
{
    accepted_ = false;
    events_ = false;
    const QString path = QFile::decodeName(QByteArray::fromStdString(state_.install_path));
    path_edit->setText(path);
    show_folder(path);
    events_ = true;
    adjustSize();
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void Tinit_path_form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    DirectoryListBox1->scrollTo(DirectoryListBox1->currentIndex(), QAbstractItemView::PositionAtCenter);
}

bool Tinit_path_form::choose()
{
    fill();
    dialog_service::current().exec(*this);
    return accepted_;
}

void Tinit_path_form::DriveComboBox1Change()
{
    const QString drive = DriveComboBox1->currentText();
    if (::access(QFile::encodeName(drive).constData(), R_OK | X_OK) != 0) {
        t5::widgets::show_message(this, QString::fromStdString(loc_.text(605)), QStringLiteral("ERROR"),
                                  dialog_service::icon::error);
        events_ = false;
        DriveComboBox1->setCurrentIndex(drive_index_);
        events_ = true;
        return;
    }
    drive_index_ = DriveComboBox1->currentIndex();
    DirectoryListBox1->setRootIndex(model_->index(drive));
    DirectoryListBox1->setCurrentIndex(model_->index(drive));
    path_edit->setText(drive);
}

void Tinit_path_form::path_editExit()
{
    const QString typed = path_edit->text().trimmed();
    if (typed.isEmpty() || typed == current_folder())
        return;
    if (take_typed_folder(this, state_, loc_, typed)) {
        show_folder(QFile::decodeName(QByteArray::fromStdString(state_.install_path)));
        path_edit->setText(current_folder());
    } else {
        path_edit->setText(current_folder());
    }
}

void Tinit_path_form::ok_buttonClick()
{
    path_editExit();
    const std::string chosen = QFile::encodeName(current_folder()).toStdString();
    // The chosen folder exists; the levels made for the old path go.
    move_install_path(state_.install_path, state_.created_levels, chosen);
    accepted_ = true;
    accept();
}

void Tinit_path_form::cansel_buttonClick()
{
    accepted_ = false;
    reject();
}

}  // namespace t5::setup
