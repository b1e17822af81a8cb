/*
 * Stores a chosen accessible role as a property on a top-level widget. A factory, installed on
 * first use, gives such a window an accessible interface with that role.
 */
#include "platform/WindowRole.h"

#include <QAccessibleWidget>
#include <QWidget>

namespace platform {

namespace {

constexpr char RoleProperty[] = "marbetoWindowRole";

QAccessibleInterface *windowWithRole(const QString &, QObject *object)
{
    auto *widget = qobject_cast<QWidget *>(object);
    if (!widget || !widget->isWindow())
        return nullptr;
    const QVariant role = widget->property(RoleProperty);
    return role.isValid() ? new QAccessibleWidget(widget, QAccessible::Role(role.toInt())) : nullptr;
}

} // namespace

void setWindowRole(QWidget &window, QAccessible::Role role)
{
    // Only the first call installs the factory. Windows with no stored role get null from it, so
    // Qt uses its usual interface for them.
    static const bool installed = (QAccessible::installFactory(windowWithRole), true);
    Q_UNUSED(installed);
    window.setProperty(RoleProperty, int(role));
}

} // namespace platform
