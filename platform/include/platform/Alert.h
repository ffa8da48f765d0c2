#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

class Image;
class Object;
class Window;

// Return codes of an alert's buttons, in the order they were added.
inline constexpr std::int64_t AlertFirstButtonReturn = 1000;
inline constexpr std::int64_t AlertSecondButtonReturn = 1001;
inline constexpr std::int64_t AlertThirdButtonReturn = 1002;

// A message with buttons, shown as a sheet on a window or, without one, as a dialog.
class Alert : public std::enable_shared_from_this<Alert> {
public:
    enum Style : std::uint32_t { WarningAlertStyle = 0, InformationalAlertStyle = 1, CriticalAlertStyle = 2 };
    // Called once when the sheet ends: the alert, the return code and the context given.
    using EndCallback = std::function<void(Alert& alert, std::int64_t returnCode, void* contextInfo)>;

    virtual ~Alert() = default;

    static std::shared_ptr<Alert> create();

    virtual void addButtonWithTitle(const std::string& title) = 0;
    virtual void setMessageText(const std::string& text) = 0;
    virtual void setInformativeText(const std::string& text) = 0;
    virtual void setAlertStyle(Style style) = 0;
    // Empty leaves the platform's default alert icon.
    virtual void setIcon(const std::shared_ptr<Image>& icon) = 0;
    // The alert does not keep its delegate alive.
    virtual void setDelegate(const std::weak_ptr<Object>& delegate) = 0;

    // Shows the alert as a sheet on window (a standalone dialog when window is empty) and
    // returns at once; the end reaches onEnd on the main thread. The alert keeps itself alive
    // until then.
    virtual void beginSheetModalForWindow(const std::shared_ptr<Window>& window, const std::weak_ptr<Object>& modalDelegate,
        EndCallback onEnd, void* contextInfo) = 0;
    // The window that shows the alert.
    virtual std::shared_ptr<Window> window() = 0;
};

}  // namespace platform
