// Writes the program icon, as the window program draws it, as PNG files:
//   make_icons FOLDER SIZE...   gives FOLDER/lorvex-SIZE.png for each size.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <cstdio>

#include "pictures.h"

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc < 3) {
        std::fputs("usage: make_icons FOLDER SIZE...\n", stderr);
        return 2;
    }
    for (int i = 2; i < argc; ++i) {
        const int size = QString::fromLatin1(argv[i]).toInt();
        const QString file = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/lorvex-%1.png").arg(size);
        if (size <= 0 || !t5::shell::program_icon(size).toImage().save(file, "PNG")) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", file.toLocal8Bit().constData());
            return 1;
        }
    }
    return 0;
}
