#pragma once

#include <gtk/gtk.h>

// Lets GTK handle everything it has queued (drawing, allocation, signals from idle).
inline void drainEvents()
{
    while (gtk_events_pending())
        gtk_main_iteration_do(FALSE);
}
