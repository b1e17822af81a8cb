#pragma once

#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>
#include <QtMath>

// Window and control sizes are laid out in twips, 15 to a logical pixel; Qt scales pixels for the display.
namespace twips {

inline constexpr int PerPixel = 15;

[[nodiscard]] inline int px(int value)
{
    return qRound(double(value) / PerPixel);
}

[[nodiscard]] inline QRect rect(int left, int top, int width, int height)
{
    return { px(left), px(top), px(width), px(height) };
}

// Gives a control the name it is known by and puts it where the layout says, in twips.
inline void placeControl(QWidget *control, const QString &name, int left, int top, int width, int height)
{
    control->setObjectName(name);
    control->setGeometry(rect(left, top, width, height));
}

[[nodiscard]] inline QSize size(int width, int height)
{
    return { px(width), px(height) };
}

} // namespace twips
