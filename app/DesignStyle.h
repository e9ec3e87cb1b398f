#pragma once
// Fusion with the check-box metrics of the design: a 13-pixel box and a narrow gap before the
// caption, so the captions fit the widths they were laid out for.
#include <QProxyStyle>

class DesignStyle : public QProxyStyle {
  public:
    DesignStyle();
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;
};

// Installs the design style and fonts on the running application.
void applyDesignLook();
