/*
 * Plays an alert without showing anything. The setters journal what they are given,
 * beginSheetModalForWindow stores the callback and returns at once, and a later answer() runs that
 * callback. A test gets the code to pass to answer() from returnCodeForButton.
 */
#include "FakeAlert.h"

#include <algorithm>

#include <platform/Image.h>

#include "FakeWindow.h"

namespace platform::fake {

void FakeAlert::addButtonWithTitle(const std::string& title)
{
    m_buttons.push_back(title);
    m_journal.record("alert addButtonWithTitle " + title);
}

void FakeAlert::setMessageText(const std::string& text)
{
    m_journal.record("alert setMessageText " + text);
}

void FakeAlert::setInformativeText(const std::string& text)
{
    m_journal.record("alert setInformativeText " + text);
}

void FakeAlert::setAlertStyle(Style style)
{
    m_journal.record("alert setAlertStyle " + std::to_string(static_cast<std::uint32_t>(style)));
}

void FakeAlert::setIcon(const std::shared_ptr<Image>& icon)
{
    m_icon = icon;
    m_journal.record("alert setIcon " + (icon ? icon->path() : std::string("(none)")));
}

void FakeAlert::setDelegate(const std::weak_ptr<Object>& delegate)
{
    m_delegate = delegate;
    auto object = delegate.lock();
    m_journal.record("alert setDelegate " + (object ? object->className() : std::string("(none)")));
}

void FakeAlert::beginSheetModalForWindow(const std::shared_ptr<Window>& window, const std::weak_ptr<Object>& modalDelegate,
    EndCallback onEnd, void* contextInfo)
{
    auto delegateObject = modalDelegate.lock();
    m_journal.record(std::string("alert beginSheetModalForWindow ") + (window ? "window" : "(no window) as dialog")
        + " modalDelegate " + (delegateObject ? delegateObject->className() : std::string("(none)")));
    m_parent = window;
    m_panel = std::make_shared<FakeWindow>(m_journal);
    m_onEnd = std::move(onEnd);
    m_contextInfo = contextInfo;
    m_shown = true;
    // The alert owns itself while shown, so it survives a caller that drops its pointer; answer()
    // ends this. shared_from_this needs a shared_ptr to own the alert already.
    m_keepAlive = shared_from_this();
}

std::shared_ptr<Window> FakeAlert::window()
{
    return m_panel;
}

bool FakeAlert::answer(std::int64_t returnCode)
{
    if (!m_shown)
        return false;
    // Cleared before the callback runs, so a nested answer() returns false.
    m_shown = false;
    // The local keeps the alert alive until the callback has returned.
    auto keepAlive = std::move(m_keepAlive);
    // Moved out so that a callback which begins another sheet does not overwrite the function
    // being run.
    auto onEnd = std::move(m_onEnd);
    if (onEnd)
        onEnd(*this, returnCode, m_contextInfo);
    return true;
}

std::int64_t FakeAlert::returnCodeForButton(const std::string& title) const
{
    auto it = std::find(m_buttons.begin(), m_buttons.end(), title);
    // The third button has index 2 and so gives 1002; an unknown title gives -1, and of equal
    // titles the first counts.
    return it == m_buttons.end() ? -1 : AlertFirstButtonReturn + (it - m_buttons.begin());
}

}  // namespace platform::fake
