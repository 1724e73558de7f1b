/*
 * Forwards the desktop's D-Bus calls to the SingleInstance, which is also the adaptor's parent and
 * so outlives it. Platform data, file names and action parameters are ignored; only the action's
 * name decides what happens.
 */
#include "platform/applicationadaptor.h"

#include "platform/singleinstance.h"

ApplicationAdaptor::ApplicationAdaptor(SingleInstance *instance) : QDBusAbstractAdaptor(instance), m_instance(instance)
{}

void ApplicationAdaptor::Activate(const QVariantMap &)
{
    m_instance->activate();
}

void ApplicationAdaptor::Open(const QStringList &, const QVariantMap &)
{
    m_instance->activate();
}

void ApplicationAdaptor::ActivateAction(const QString &name, const QVariantList &, const QVariantMap &)
{
    if (name == QLatin1String(SingleInstance::togglePanelAction))
        m_instance->TogglePanel();
    else if (name == QLatin1String(SingleInstance::showPanelAction))
        m_instance->activate();
    else
        qWarning("Zeitfalter kennt die Aktion „%s“ nicht.", qUtf8Printable(name));
}
