/*
 * Sets the drop's action to copy, or else link, before accepting it. When neither is offered, the
 * event stays unaccepted.
 */
#include "platform/DropAction.h"

#include <QDropEvent>

namespace platform {

bool acceptAsCopy(QDropEvent *event)
{
    if (event->possibleActions() & Qt::CopyAction)
        event->setDropAction(Qt::CopyAction);
    else if (event->possibleActions() & Qt::LinkAction)
        event->setDropAction(Qt::LinkAction);
    else
        return false;
    event->accept();
    return true;
}

} // namespace platform
