/*
 * Registers, once per process, an accessibility factory for QProgressBar. Its interface reports
 * the bar's shown text as the value and withholds the value and action interfaces. Assistive tools
 * can therefore read the bar but are offered nothing to change it.
 */
#include "platform/ProgressAccessibility.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QProgressBar>

namespace platform {

namespace {

class ProgressBarAccessible : public QAccessibleWidget
{
public:
    explicit ProgressBarAccessible(QProgressBar *bar)
        : QAccessibleWidget(bar, QAccessible::ProgressBar)
    { }

    QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Value) {
            const auto *bar = static_cast<const QProgressBar *>(widget());
            // With the default format, a value of 45 out of 100 reads as "45%" rather than the
            // bare number.
            return bar->text();
        }
        return QAccessibleWidget::text(kind);
    }

    // Only what the bar itself does: no value to set, and so no actions to step it.
    QStringList actionNames() const override { return {}; }
    void *interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ValueInterface || type == QAccessible::ActionInterface
            ? nullptr
            : QAccessibleWidget::interface_cast(type);
    }
};

QAccessibleInterface *progressBarFactory(const QString &className, QObject *object)
{
    // Null leaves every other class, and non-widget objects, to the other factories.
    if (className != QLatin1StringView("QProgressBar") || !object || !object->isWidgetType())
        return nullptr;
    return new ProgressBarAccessible(static_cast<QProgressBar *>(object));
}

} // namespace

void installProgressBarAccessibility()
{
    // The static initialiser runs on the first call only, so the factory is installed once however
    // often this is called.
    static const bool installed = [] {
        QAccessible::installFactory(progressBarFactory);
        return true;
    }();
    (void)installed;
}

} // namespace platform
