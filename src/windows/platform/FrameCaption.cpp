#include "platform/FrameCaption.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QPainter>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOptionGroupBox>
#include <qdrawutil.h>

namespace platform {

namespace {

// The style's own border is drawn below the caption (Fusion keeps a caption's height free above it);
// this one is an etched line whose top runs through the caption's middle, cut where the caption is.
class BorderThroughCaption : public QProxyStyle
{
public:
    // The caption starts a little in from the border's corner, so that the corner shows.
    static constexpr int CaptionIndent = 6;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
        const QWidget *widget) const override
    {
        QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
        if (control == CC_GroupBox && sub == SC_GroupBoxLabel && option->direction == Qt::LeftToRight)
            rect.translate(CaptionIndent, 0);
        return rect;
    }

    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
        const QWidget *widget) const override
    {
        const auto *box = qstyleoption_cast<const QStyleOptionGroupBox *>(option);
        if (control != CC_GroupBox || !box || box->text.isEmpty() || !(box->subControls & SC_GroupBoxFrame)) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const QRect caption = subControlRect(control, option, SC_GroupBoxLabel, widget);
        QRect border = box->rect;
        border.setTop(caption.center().y());
        qDrawShadeRect(painter, border, box->palette, true, 1, 0);
        painter->fillRect(caption.adjusted(-2, 0, 2, 0), box->palette.window());

        QStyleOptionGroupBox rest(*box);
        rest.subControls = box->subControls & ~SC_GroupBoxFrame;
        QProxyStyle::drawComplexControl(control, &rest, painter, widget);
    }
};

} // namespace

void drawBorderThroughCaption(QGroupBox &frame)
{
    // One for the program, kept by the application so that it outlives every frame that uses it.
    static QPointer<QStyle> style;
    if (!style) {
        style = new BorderThroughCaption;
        style->setParent(QCoreApplication::instance());
    }
    frame.setStyle(style);
}

} // namespace platform
