// Switching the toolkit's translation.
#include "widgets/qt_language.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace t5::widgets {

qt_language::~qt_language()
{
    // The application keeps only a pointer to translator_, so it is removed before the member is
    // destroyed.
    if (installed_)
        QCoreApplication::removeTranslator(&translator_);
}

bool qt_language::set(uint8_t language)
{
    // The previous translation is always taken out first, so repeated calls never stack
    // translators. Any language but 0 then leaves the toolkit's own English and reports success.
    if (installed_) {
        QCoreApplication::removeTranslator(&translator_);
        installed_ = false;
    }
    if (language != 0)
        return true;
    if (!translator_.load(QStringLiteral("qtbase_ru"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        return false;
    installed_ = QCoreApplication::installTranslator(&translator_);
    return installed_;
}

}  // namespace t5::widgets
