#include "hotkey.h"

#include <QAbstractNativeEventFilter>
#include <QCoreApplication>
#include <QGuiApplication>

#include <xcb/xcb.h>

#include <cstdlib>

namespace kv::screencapture {

namespace {

constexpr xcb_keysym_t kF11 = 0xffc8;

class XcbHotKey : public GlobalHotKey, public QAbstractNativeEventFilter {
public:
    XcbHotKey(xcb_connection_t *connection, QObject *parent) : GlobalHotKey(parent), m_connection(connection)
    {
        const xcb_setup_t *setup = xcb_get_setup(m_connection);
        m_root = xcb_setup_roots_iterator(setup).data->root;
        m_keycode = keycodeOf(setup, kF11);
        if (!m_keycode)
            return;
        // The checked form lets xcb_request_check() wait for this request's own error, so a
        // refused grab is known at once.
        xcb_void_cookie_t cookie = xcb_grab_key_checked(m_connection, 1, m_root, 0, m_keycode, XCB_GRAB_MODE_ASYNC,
                                                        XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t *error = xcb_request_check(m_connection, cookie)) {
            std::free(error); // another program has the key
            return;
        }
        m_registered = true;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }

    ~XcbHotKey() override
    {
        if (!m_registered)
            return;
        QCoreApplication::instance()->removeNativeEventFilter(this);
        xcb_ungrab_key(m_connection, m_keycode, m_root, 0);
        // xcb buffers requests, so without the flush the key could stay grabbed until something
        // else is sent.
        xcb_flush(m_connection);
    }

    bool registered() const override { return m_registered; }

    bool nativeEventFilter(const QByteArray &eventType, void *message, qintptr *) override
    {
        if (eventType != "xcb_generic_event_t")
            return false;
        auto *event = static_cast<xcb_generic_event_t *>(message);
        // The top bit marks events sent by another client through SendEvent; masking it leaves the
        // plain event type.
        if ((event->response_type & 0x7f) != XCB_KEY_PRESS)
            return false;
        auto *key = reinterpret_cast<xcb_key_press_event_t *>(event);
        // Only F11 without modifier keys.
        if (key->detail != m_keycode || (key->state & 0xff & ~XCB_MOD_MASK_LOCK & ~XCB_MOD_MASK_2) != 0)
            return false;
        Q_EMIT activated();
        // True ends Qt's handling of the event, so no widget sees this key press as well.
        return true;
    }

private:
    // Returns 0 when the key isn't on the keyboard or the query fails; X key codes start at 8, so
    // 0 can't be a real one.
    xcb_keycode_t keycodeOf(const xcb_setup_t *setup, xcb_keysym_t keysym)
    {
        const xcb_keycode_t min = setup->min_keycode;
        const xcb_keycode_t max = setup->max_keycode;
        auto cookie = xcb_get_keyboard_mapping(m_connection, min, max - min + 1);
        xcb_get_keyboard_mapping_reply_t *reply = xcb_get_keyboard_mapping_reply(m_connection, cookie, nullptr);
        if (!reply)
            return 0;
        const xcb_keysym_t *syms = xcb_get_keyboard_mapping_keysyms(reply);
        const int per = reply->keysyms_per_keycode;
        xcb_keycode_t found = 0;
        // The reply is one flat table with a fixed number of symbols per code. With min 8 and per
        // 7, the entries of code 95 start at 87 * 7 = 609. The counter is an int because an 8-bit
        // one would wrap round after 255 and never pass max.
        for (int code = min; code <= max && !found; ++code)
            for (int i = 0; i < per; ++i)
                if (syms[(code - min) * per + i] == keysym) {
                    found = xcb_keycode_t(code);
                    break;
                }
        std::free(reply);
        return found;
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_root = 0;
    xcb_keycode_t m_keycode = 0;
    bool m_registered = false;
};

class NoHotKey : public GlobalHotKey {
public:
    explicit NoHotKey(QObject *parent) : GlobalHotKey(parent) {}
};

} // namespace

GlobalHotKey::~GlobalHotKey() = default;

std::unique_ptr<GlobalHotKey> GlobalHotKey::create(QObject *parent)
{
    if (auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr)
        if (xcb_connection_t *connection = x11->connection())
            return std::make_unique<XcbHotKey>(connection, parent);
    return std::make_unique<NoHotKey>(parent);
}

} // namespace kv::screencapture
