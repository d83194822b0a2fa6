// Qt's own texts -- the buttons of message boxes, the file and print
// dialogs -- in the program's language, from the toolkit's translations
// (Debian: qt6-translations-l10n).
#pragma once

#include <cstdint>

#include <QTranslator>

namespace t5::widgets {

class qt_language {
public:
    qt_language() = default;
    ~qt_language();
    qt_language(const qt_language &) = delete;
    qt_language &operator=(const qt_language &) = delete;

    // 0 Russian, 1 English (the toolkit's own words). False when the
    // Russian translation is not installed: the toolkit then stays English.
    bool set(uint8_t language);

private:
    QTranslator translator_;
    bool installed_ = false;
};

}  // namespace t5::widgets
