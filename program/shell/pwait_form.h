// The please-wait window: a progress bar with a caption, shown without
// modality while records are read or the text view is prepared. It has no
// close button; only its caller closes it.
#pragma once

#include <QDialog>
#include <QElapsedTimer>

#include "notify.h"

class QProgressBar;

namespace t5::shell {

class Tpleasewait_form : public QDialog {
    Q_OBJECT
public:
    explicit Tpleasewait_form(QWidget *parent = nullptr);

    QProgressBar *progr = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    friend class pleasewait_progress;
    bool closing_by_caller_ = false;
};

// Shows the model's record loops in the please-wait window.
class pleasewait_progress : public t5::archive::progress_sink {
public:
    explicit pleasewait_progress(Tpleasewait_form &form) : form_(form) {}
    void begin(const std::string &caption, int32_t maximum) override;
    void step(int32_t position) override;
    void end() override;

private:
    Tpleasewait_form &form_;
    QElapsedTimer since_shown_;  // a repaint costs far more than a record: show the bar now and then
};

}  // namespace t5::shell
