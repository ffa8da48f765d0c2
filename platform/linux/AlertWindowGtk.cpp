/*
 * Forwards raising and ending to the alert through a weak pointer, so both do nothing once the
 * alert is gone.
 */
#include "AlertWindowGtk.h"

#include "AlertGtk.h"

namespace platform::linux_backend {

void AlertWindowGtk::makeKeyAndOrderFront()
{
    if (auto alert = m_alert.lock(); alert && alert->isShown())
        gtk_window_present(GTK_WINDOW(alert->dialog()));
}

void AlertWindowGtk::endSheet()
{
    if (auto alert = m_alert.lock())
        alert->endSheet();
}

}  // namespace platform::linux_backend
