// Room for a window's whole caption.
#include "widgets/caption_room.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLayout>
#include <QSpacerItem>
#include <QWidget>

namespace t5::widgets {

namespace {

// Icon, minimise, maximise and close buttons and the bar's own margins.
constexpr int title_bar_decoration = 150;

// A zero-height item of the caption's width in the window's layout.
class caption_keeper : public QObject {
public:
    // The keeper is parented to the window, so Qt deletes it with the window. The layout owns the
    // spacer once it is added.
    caption_keeper(QWidget *window, QLayout *layout) : QObject(window), window_(window), layout_(layout)
    {
        spacer_ = new QSpacerItem(0, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout_->addItem(spacer_);
        update();
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only title and font changes alter the needed width. The event is passed on, never
        // consumed.
        if (watched == window_ && (event->type() == QEvent::WindowTitleChange || event->type() == QEvent::FontChange))
            update();
        return QObject::eventFilter(watched, event);
    }

private:
    void update()
    {
        const int width = caption_width(*window_, window_->windowTitle());
        // An unchanged width returns early, so no relayout happens.
        if (spacer_->sizeHint().width() == width)
            return;
        spacer_->changeSize(width, 0, QSizePolicy::Fixed, QSizePolicy::Fixed);
        layout_->invalidate();
        // A hidden window is laid out when it is shown, so only a visible one is activated now.
        if (window_->isVisible())
            layout_->activate();
    }

    QWidget *window_;
    QLayout *layout_;
    QSpacerItem *spacer_;
};

}  // namespace

int caption_width(const QWidget &window, const QString &caption)
{
    // Bold is assumed, as most title bars draw the caption bold. A caption 200 pixels wide in bold
    // needs 350.
    QFont bold = window.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(caption) + title_bar_decoration;
}

void keep_caption_room(QWidget *window)
{
    // Without a layout, the minimum width is set once and does not follow later caption changes.
    if (QLayout *layout = window->layout())
        new caption_keeper(window, layout);
    else
        window->setMinimumWidth(caption_width(*window, window->windowTitle()));
}

}  // namespace t5::widgets
