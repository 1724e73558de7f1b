#pragma once

#include <QCoreApplication>
#include <QEvent>

// A child widget that is shown asks for its first paint through a posted event, which would arrive one turn
// after the window has been painted and paint it again. Delivered now, it joins the paint that is due anyway.
inline void deliverPendingUpdates()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
}
