/*
 * Computes the relative luminance and contrast ratio of colours, and makes a text colour readable
 * on a ground. readableOn checks the wanted colour first, then mixes it toward white or black one
 * percent at a time, measuring each mix with contrastRatio until it reaches ReadableContrast.
 */
#include "platform/Contrast.h"

#include <QtMath>

namespace platform {

namespace {

double linear(double channel)
{
    // Undoes the sRGB curve. For example, a channel of 0.5 becomes ((0.5 + 0.055) / 1.055)^2.4 ≈
    // 0.214.
    return channel <= 0.04045 ? channel / 12.92 : qPow((channel + 0.055) / 1.055, 2.4);
}

QColor mixed(const QColor &from, const QColor &to, double amount)
{
    return QColor::fromRgbF(float(from.redF() + (to.redF() - from.redF()) * amount),
        float(from.greenF() + (to.greenF() - from.greenF()) * amount),
        float(from.blueF() + (to.blueF() - from.blueF()) * amount));
}

} // namespace

double relativeLuminance(const QColor &colour)
{
    const QColor rgb = colour.toRgb();
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The added 0.05 keeps the ratio finite on pure black. Black on white gives 1.05 / 0.05 = 21.
    return (qMax(la, lb) + 0.05) / (qMin(la, lb) + 0.05);
}

QColor readableOn(const QColor &wanted, const QColor &ground)
{
    if (contrastRatio(wanted, ground) >= ReadableContrast)
        return wanted;
    // A ground darker than luminance 0.18 pushes the colour toward white; any other ground pushes
    // it toward black.
    const QColor toward = relativeLuminance(ground) < 0.18 ? QColor(Qt::white) : QColor(Qt::black);
    // The smallest whole percent of the mix that is enough; the end of the mix always is.
    for (int percent = 1; percent < 100; ++percent) {
        const QColor candidate = mixed(wanted, toward, percent / 100.0).toRgb();
        if (contrastRatio(candidate, ground) >= ReadableContrast)
            return candidate;
    }
    return toward;
}

} // namespace platform
