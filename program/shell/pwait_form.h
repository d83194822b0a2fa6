// The please-wait window: a progress bar with a caption, shown without
// modality while records are read or the text view is prepared. It has no
// close button; only its caller closes it.
#pragma once

#include <cstdint>
#include <functional>

#include <QDialog>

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

// Shows the model's record loops in the please-wait window. A repaint costs
// far more than a record, so the bar shows a step only when 40 ms have
// passed since it last showed one, on the clock given (milliseconds; by
// default a monotonic clock).
class pleasewait_progress : public t5::archive::progress_sink {
public:
    using clock = std::function<int64_t()>;
    explicit pleasewait_progress(Tpleasewait_form &form, clock now = {});
    void begin(const std::string &caption, int32_t maximum) override;
    void step(int32_t position) override;
    void end() override;

    static constexpr int64_t repaint_interval_ms = 40;

private:
    Tpleasewait_form &form_;
    clock now_;
    int64_t shown_at_ = 0;
};

}  // namespace t5::shell
