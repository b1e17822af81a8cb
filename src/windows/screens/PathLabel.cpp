#include "screens/PathLabel.h"

#include "platform/Paths.h"

#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QToolTip>

PathLabel::PathLabel(const QString &caption, QWidget *parent)
    : QLabel(caption, parent)
    , m_caption(caption)
{
    // A disabled widget lets the mouse through to those beneath it, which are then asked for a
    // tooltip: they pass the question on to it.
    for (QWidget *under = parent; under; under = under->parentWidget())
        under->installEventFilter(this);
}

bool PathLabel::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::ToolTip || isEnabled() || toolTip().isEmpty() || !isVisible())
        return false;
    const auto *help = static_cast<QHelpEvent *>(event);
    const QPoint at = mapFrom(static_cast<QWidget *>(watched), help->pos());
    if (!rect().contains(at))
        return false;
    QToolTip::showText(help->globalPos(), toolTip(), this, rect());
    return true;
}

void PathLabel::setPath(const QString &path)
{
    m_path = path;
    setText(m_caption + path);
    setToolTip(path.isEmpty() ? QString() : text());
    setAccessibleDescription(text());
}

QString PathLabel::shownText(int width) const
{
    const QFontMetrics metrics = fontMetrics();
    const QString whole = text();
    if (m_path.isEmpty() || metrics.horizontalAdvance(whole) <= width)
        return whole;
    const qsizetype cut = m_path.lastIndexOf(platform::PathSeparator) + 1;
    const QString folder = m_path.left(cut);
    const QString name = m_path.mid(cut);
    const int captionWidth = metrics.horizontalAdvance(m_caption);
    const int nameWidth = metrics.horizontalAdvance(name);
    const int ellipsisWidth = metrics.horizontalAdvance(QStringLiteral("…"));
    // The parts' widths do not add up to the whole's exactly (kerning, rounding): each try is measured
    // whole, and given a little less room until it fits.
    const auto fitting = [&](const auto &compose) {
        QString shown;
        for (int slack = 0; slack <= width; slack += 2) {
            shown = compose(slack);
            if (metrics.horizontalAdvance(shown) <= width)
                break;
        }
        return shown;
    };
    if (!folder.isEmpty() && captionWidth + ellipsisWidth + nameWidth <= width)
        return fitting([&](int slack) {
            return m_caption
                + metrics.elidedText(
                    folder, Qt::ElideMiddle, qMax(width - captionWidth - nameWidth - slack, 0))
                + name;
        });
    // Not even the name fits beside the caption: the folders go whole and the name is cut in its middle.
    const QString folderMark = folder.isEmpty() ? QString() : QStringLiteral("…") + platform::PathSeparator;
    const int left = width - captionWidth - metrics.horizontalAdvance(folderMark);
    return fitting([&](int slack) {
        return m_caption + folderMark + metrics.elidedText(name, Qt::ElideMiddle, qMax(left - slack, 0));
    });
}

QString PathLabel::shownText() const
{
    return shownText(textRoom().width());
}

QRect PathLabel::textRoom() const
{
    return contentsRect().adjusted(margin(), margin(), -margin(), -margin());
}

void PathLabel::paintEvent(QPaintEvent *event)
{
    // The frame as the label draws it, and the text cut to fit.
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect room = textRoom();
    style()->drawItemText(
        &painter, room, int(alignment()), palette(), isEnabled(), shownText(room.width()), foregroundRole());
}
