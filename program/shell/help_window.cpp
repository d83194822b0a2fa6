// The help window and the help texts built into the program.
#include "help_window.h"

#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

// Q_INIT_RESOURCE has to be called outside any namespace, so it sits in this plain function at
// global scope and the constructor calls that function instead.
static void init_help_resources() { Q_INIT_RESOURCE(help); }

namespace t5::shell {

QString help_file_name(uint8_t language)
{
    // Language 0 selects the first file name and every other value selects the second.
    return language == 0 ? QStringLiteral("t5as3r") : QStringLiteral("t5as3e");
}

help_window::help_window(QWidget *parent) : QDialog(parent, Qt::Window)
{
    init_help_resources();
    setObjectName(QStringLiteral("help_window"));
    auto *layout = new QVBoxLayout(this);
    browser = new QTextBrowser(this);
    browser->setObjectName(QStringLiteral("help_browser"));
    browser->setOpenExternalLinks(false);
    layout->addWidget(browser);
    resize(640, 520);
}

void help_window::show_file(const QString &name)
{
    file_ = name;
    // The page comes from the resources built into the program, so the name must match a page
    // stored under help there.
    browser->setSource(QUrl(QStringLiteral("qrc:/help/") + name + QStringLiteral(".html")));
    // The title is read after setSource, so it belongs to the page just loaded.
    setWindowTitle(browser->documentTitle());
    show();
    raise();
}

}  // namespace t5::shell
