/*
 * Draws each picture from vector shapes on a transparent square and returns it as an icon. The
 * public functions pass a drawing lambda to paint(), which sets up the pixmap and painter; two of
 * them begin with the shared sheet() and put a mark over it. Later shapes cover earlier ones, so
 * the order of the calls shapes the picture.
 */
#include "app/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace icons {

namespace {

constexpr int kSize = 28;

template <class Draw>
QIcon paint(Draw draw) {
    QPixmap pixmap(kSize, kSize);
    // A new QPixmap has undefined contents, so it is cleared before the first shape.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    return QIcon(pixmap);
}

// Draws a page whose upper right corner is cut off by 5 pixels. It leaves its own pen and brush
// set, so callers must choose theirs before drawing on.
void sheet(QPainter& p, QRectF r) {
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1.2));
    p.setBrush(Qt::white);
    QPainterPath path;
    path.moveTo(r.left(), r.top());
    path.lineTo(r.right() - 5, r.top());
    path.lineTo(r.right(), r.top() + 5);
    path.lineTo(r.right(), r.bottom());
    path.lineTo(r.left(), r.bottom());
    path.closeSubpath();
    p.drawPath(path);
    p.setPen(QPen(QColor(0x80, 0x80, 0xa0), 1));
    // For a top of 3 and a bottom of 23, lines fall at 10, 13.5, 17 and 20.5; the next, 24, is
    // past the limit of 21.
    for (qreal y = r.top() + 7; y < r.bottom() - 2; y += 3.5)
        p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
}

} // namespace

QIcon openList() {
    return paint([](QPainter& p) {
        p.setPen(QPen(QColor(0x8a, 0x6a, 0x10), 1.2));
        p.setBrush(QColor(0xf0, 0xc8, 0x50));
        p.drawRect(QRectF(3, 8, 20, 15));
        p.setBrush(QColor(0xf8, 0xdc, 0x78));
        // Covers the lower part of the body and reaches x = 26, past the body's edge at 23, which
        // makes the folder look open.
        QPolygonF flap{QPointF(3, 23), QPointF(8, 13), QPointF(26, 13), QPointF(23, 23)};
        p.drawPolygon(flap);
        p.setBrush(QColor(0xf0, 0xc8, 0x50));
        p.drawRect(QRectF(3, 5, 8, 3));
    });
}

QIcon saveList() {
    return paint([](QPainter& p) {
        p.setPen(QPen(QColor(0x20, 0x30, 0x60), 1.2));
        p.setBrush(QColor(0x3a, 0x5a, 0xa8));
        p.drawRoundedRect(QRectF(4, 4, 20, 20), 2, 2);
        p.setBrush(Qt::white);
        // Both insets span x from 8 to 20, centred in the body's 4 to 24.
        p.drawRect(QRectF(8, 4, 12, 8));
        p.setBrush(QColor(0xc0, 0xc0, 0xc0));
        p.drawRect(QRectF(8, 16, 12, 8));
    });
}

QIcon clearList() {
    return paint([](QPainter& p) {
        sheet(p, QRectF(5, 3, 15, 20));
        p.setPen(QPen(QColor(0xc0, 0x30, 0x30), 2.4, Qt::SolidLine, Qt::RoundCap));
        // The strokes cross at (20, 20), on the sheet's right edge.
        p.drawLine(QPointF(15, 15), QPointF(25, 25));
        p.drawLine(QPointF(25, 15), QPointF(15, 25));
    });
}

QIcon addToList() {
    return paint([](QPainter& p) {
        sheet(p, QRectF(4, 3, 15, 20));
        // Without this the disc would be outlined with the pen sheet() left behind.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x20, 0x90, 0x30));
        p.drawEllipse(QRectF(13, 13, 13, 13));
        p.setPen(QPen(Qt::white, 2.2, Qt::SolidLine, Qt::RoundCap));
        // The disc spans 13 to 26, so the plus is centred on 19.5 with arms of 3.5.
        p.drawLine(QPointF(19.5, 16), QPointF(19.5, 23));
        p.drawLine(QPointF(16, 19.5), QPointF(23, 19.5));
    });
}

QIcon deleteFiles() {
    return paint([](QPainter& p) {
        p.setPen(QPen(QColor(0x50, 0x50, 0x50), 1.2));
        p.setBrush(QColor(0xd8, 0xd8, 0xd8));
        QPolygonF bin{QPointF(7, 9), QPointF(21, 9), QPointF(19, 25), QPointF(9, 25)};
        p.drawPolygon(bin);
        p.drawRect(QRectF(5, 6, 18, 3));
        p.drawRect(QRectF(11, 3, 6, 3));
        for (qreal x : {11.0, 14.0, 17.0})
            p.drawLine(QPointF(x, 12), QPointF(x, 22));
    });
}

} // namespace icons
