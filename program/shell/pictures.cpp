// Drawing the splash picture and the icon.
#include "pictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace t5::shell {
namespace {

// A pipe running across rect with a meter body on top and flow arrows.
void draw_meter(QPainter &p, const QRectF &r)
{
    // The pipe is 22% of the rect's height and its top sits 12% below the centre. For the splash
    // rect (40, 60, 235×150) that gives a pipe 33 px high from y 153 to 186.
    const qreal pipe_h = r.height() * 0.22;
    const QRectF pipe(r.left(), r.center().y() + r.height() * 0.12, r.width(), pipe_h);
    // The gradient runs from the pipe's top to its bottom, so the shading changes only across its
    // height.
    QLinearGradient steel(pipe.topLeft(), pipe.bottomLeft());
    steel.setColorAt(0.0, QColor(0xb8, 0xc4, 0xd0));
    steel.setColorAt(0.5, QColor(0xf2, 0xf5, 0xf8));
    steel.setColorAt(1.0, QColor(0x6e, 0x7c, 0x8a));
    // The outline width grows with the drawing: 235/120 + 0.5 ≈ 2.46 px on the splash and 32/120 +
    // 0.5 ≈ 0.77 px on a 32 px icon, so small icons keep a visible edge.
    p.setPen(QPen(QColor(0x3a, 0x46, 0x52), r.width() / 120.0 + 0.5));
    p.setBrush(steel);
    p.drawRect(pipe);

    // The body is centred, 44% of the width wide, and spans 8% to 58% of the height. It ends just
    // above the pipe's top at 62%.
    const QRectF body(r.center().x() - r.width() * 0.22, r.top() + r.height() * 0.08, r.width() * 0.44,
                      r.height() * 0.5);
    QLinearGradient blue(body.topLeft(), body.bottomRight());
    blue.setColorAt(0.0, QColor(0x2f, 0x6f, 0xb5));
    blue.setColorAt(1.0, QColor(0x14, 0x3c, 0x6e));
    p.setBrush(blue);
    p.drawRoundedRect(body, body.width() * 0.08, body.width() * 0.08);
    // The display is inset 12% on each side and 15% from the top, and ends 45% of the body's
    // height from its bottom. That leaves it 40% of the body high.
    const QRectF display = body.adjusted(body.width() * 0.12, body.height() * 0.15, -body.width() * 0.12,
                                         -body.height() * 0.45);
    p.setBrush(QColor(0xc8, 0xf0, 0xc0));
    p.drawRect(display);

    // Ultrasonic paths across the pipe.
    p.setPen(QPen(QColor(0xff, 0xc0, 0x30), r.width() / 100.0 + 0.5, Qt::DashLine));
    // One dashed diagonal runs from 38% along the pipe's top edge to 62% along its bottom edge.
    p.drawLine(QPointF(pipe.left() + pipe.width() * 0.38, pipe.top()),
               QPointF(pipe.left() + pipe.width() * 0.62, pipe.bottom()));

    // Flow arrows.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x1e, 0x90, 0xff));
    // There are two arrows, starting at 8% and 78% of the pipe's width. On the splash, s = 33 ×
    // 0.35 = 11.55 and each arrow is 2.2 s ≈ 25 px long, so the second one's tip (≈ 249) stays
    // inside the pipe's right end at 275.
    for (qreal x : {0.08, 0.78}) {
        QPainterPath arrow;
        const qreal ax = pipe.left() + pipe.width() * x, ay = pipe.center().y(), s = pipe_h * 0.35;
        // The shaft is 0.8 s high and 1.2 s long; the head is 2 s high with its tip at 2.2 s,
        // pointing right.
        arrow.moveTo(ax, ay - s * 0.4);
        arrow.lineTo(ax + s * 1.2, ay - s * 0.4);
        arrow.lineTo(ax + s * 1.2, ay - s);
        arrow.lineTo(ax + s * 2.2, ay);
        arrow.lineTo(ax + s * 1.2, ay + s);
        arrow.lineTo(ax + s * 1.2, ay + s * 0.4);
        arrow.lineTo(ax, ay + s * 0.4);
        arrow.closeSubpath();
        p.drawPath(arrow);
    }
}

}  // namespace

QPixmap splash_picture()
{
    QPixmap pm(splash_width, splash_height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, splash_height);
    sky.setColorAt(0.0, QColor(0xe8, 0xf1, 0xfb));
    sky.setColorAt(1.0, QColor(0xa9, 0xc8, 0xe8));
    // The gradient fill covers every pixel, so the pixmap needs no fill before it.
    p.fillRect(pm.rect(), sky);
    // The meter sits between the title band (y 10 to 54) and the lower text band (y 220 to 248).
    draw_meter(p, QRectF(40, 60, 235, 150));

    QFont title = p.font();
    title.setPixelSize(30);
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(0x14, 0x3c, 0x6e));
    p.drawText(QRectF(0, 10, splash_width, 44), Qt::AlignCenter, QStringLiteral("TOVRA-5"));
    QFont small = p.font();
    small.setPixelSize(14);
    small.setBold(false);
    p.setFont(small);
    p.drawText(QRectF(0, 220, splash_width, 28), Qt::AlignCenter, QStringLiteral("lorvex 1.1"));
    // A 2 px pen centred 1 px inside the edge keeps the whole frame within the pixmap.
    p.setPen(QPen(QColor(0x14, 0x3c, 0x6e), 2));
    p.setBrush(Qt::NoBrush);
    p.drawRect(QRectF(1, 1, splash_width - 2, splash_height - 2));
    return pm;
}

QPixmap program_icon(int size)
{
    QPixmap pm(size, size);
    // The icon is cleared to transparent first, so the area outside the drawn meter shows what
    // lies behind it.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    draw_meter(p, QRectF(0, 0, size, size));
    return pm;
}

}  // namespace t5::shell
