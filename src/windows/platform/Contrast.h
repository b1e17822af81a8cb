#pragma once

#include <QColor>

namespace platform {

// The contrast that text needs on its ground to be read comfortably (WCAG, normal text).
inline constexpr double ReadableContrast = 4.5;

// Relative luminance of an sRGB colour, 0 for black to 1 for white.
[[nodiscard]] double relativeLuminance(const QColor &colour);
// (lighter + 0.05) / (darker + 0.05): 1 for equal colours, 21 for black on white.
[[nodiscard]] double contrastRatio(const QColor &a, const QColor &b);
// `wanted` when it reaches ReadableContrast on `ground`; otherwise `wanted` mixed with white (on a
// dark ground) or black (on a light one) just enough to reach it, so that it keeps its hue.
[[nodiscard]] QColor readableOn(const QColor &wanted, const QColor &ground);

} // namespace platform
