/*
 * Wraps Fusion in a proxy that answers three check-box metrics itself and passes the others on,
 * then installs it together with the fonts.
 */
#include "app/DesignStyle.h"

#include "app/Fonts.h"

#include <QApplication>
#include <QStyleFactory>

DesignStyle::DesignStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {}

int DesignStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    switch (metric) {
    case PM_IndicatorWidth:
    case PM_IndicatorHeight:
        return 13;
    case PM_CheckBoxLabelSpacing:
        return 3;
    default:
        return QProxyStyle::pixelMetric(metric, option, widget);
    }
}

void applyDesignLook() {
    // QApplication takes ownership of the style.
    QApplication::setStyle(new DesignStyle);
    loadDesignFonts();
}
