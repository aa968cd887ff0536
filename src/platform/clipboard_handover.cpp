#include "platform/clipboard_handover.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <thread>

#include <xcb/xcb.h>

namespace ClipboardHandover {

namespace {

xcb_atom_t internAtom(xcb_connection_t *connection, const char *name)
{
    const xcb_intern_atom_cookie_t cookie
        = xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name);
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(connection, cookie, nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

xcb_window_t selectionOwner(xcb_connection_t *connection, xcb_atom_t selection)
{
    const xcb_get_selection_owner_cookie_t cookie = xcb_get_selection_owner(connection, selection);
    xcb_get_selection_owner_reply_t *reply
        = xcb_get_selection_owner_reply(connection, cookie, nullptr);
    const xcb_window_t owner = reply ? reply->owner : xcb_window_t(XCB_WINDOW_NONE);
    free(reply);
    return owner;
}

// Waits for the manager's answer to our request, which arrives as a selection notice on the
// window that asked.
class AnswerFilter : public QAbstractNativeEventFilter
{
public:
    AnswerFilter(xcb_window_t requestor, xcb_atom_t selection)
        : m_requestor(requestor)
        , m_selection(selection)
    { }

    bool answered() const { return m_answered; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & ~0x80) != XCB_SELECTION_NOTIFY)
            return false;
        const auto *notice = static_cast<const xcb_selection_notify_event_t *>(message);
        if (notice->requestor != m_requestor || notice->selection != m_selection)
            return false;
        m_answered = true;
        return true;
    }

private:
    xcb_window_t m_requestor;
    xcb_atom_t m_selection;
    bool m_answered = false;
};

} // namespace

bool handToClipboardManager(std::chrono::milliseconds limit)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (!x11 || !QGuiApplication::clipboard()->ownsClipboard())
        return false;
    QElapsedTimer clock;
    clock.start();
    xcb_connection_t *connection = x11->connection();
    const xcb_atom_t manager = internAtom(connection, "CLIPBOARD_MANAGER");
    const xcb_atom_t saveTargets = internAtom(connection, "SAVE_TARGETS");
    const xcb_atom_t property = internAtom(connection, "_VANTOREL_SAVE_TARGETS");
    if (manager == XCB_ATOM_NONE || selectionOwner(connection, manager) == XCB_WINDOW_NONE)
        return false;

    // A window of our own to ask from, so that the answer is told apart from anything Qt asked.
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t requestor = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, requestor, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    AnswerFilter filter(requestor, manager);
    QCoreApplication::instance()->installNativeEventFilter(&filter);
    xcb_convert_selection(connection, requestor, manager, saveTargets, property, XCB_CURRENT_TIME);
    xcb_flush(connection);

    // The manager now asks Qt's clipboard for the content, perhaps in several parts; Qt answers
    // those requests while events are processed. Input and timers wait, so no click, key or
    // timer starts a handler meanwhile.
    const QEventLoop::ProcessEventsFlags flags
        = QEventLoop::ExcludeUserInputEvents | QEventLoop::X11ExcludeTimers;
    while (!filter.answered() && clock.elapsed() < limit.count()) {
        if (!QAbstractEventDispatcher::instance()->processEvents(flags))
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    QCoreApplication::instance()->removeNativeEventFilter(&filter);
    xcb_destroy_window(connection, requestor);
    xcb_flush(connection);
    return filter.answered();
}

} // namespace ClipboardHandover
