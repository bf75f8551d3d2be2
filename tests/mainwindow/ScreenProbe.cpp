// Watching a private X server as its user does, for benchmarks: window maps, keys, pixels.
#include "ScreenProbe.h"

#include <xcb/xcb.h>

#include <poll.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// xcb hands back each reply in memory from malloc, so Reply releases it with std::free when it
// goes out of scope, including on the early returns below.
struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// A pixel counts as text when it is dark (black text, blue links), as page when it is light.
constexpr int kDarkSum = 3 * 96;
// A dark pixel has a channel sum under kDarkSum, 288; (90, 90, 90) sums to 270 and is dark. A
// light pixel has every channel at 200 or more. A pixel between the two counts as neither.
constexpr int kLightChannel = 200;
constexpr int kLeastTextPixels = 20;

} // namespace

// When the connection fails, m_connection stays null, which is what isConnected reports.
ScreenProbe::ScreenProbe(const QString& display)
{
    int screenNumber = 0;
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), &screenNumber);
    if (xcb_connection_has_error(connection) != 0) {
        xcb_disconnect(connection);
        return;
    }
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection));
    // Steps to the screen that xcb_connect took from the display string, and stops early if the
    // iterator runs out.
    for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
        xcb_screen_next(&screens);
    }
    m_connection = connection;
    m_root = screens.data->root;
    // Maps and unmaps of the top-level windows, which are the root's children.
    const std::uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    // Selecting SubstructureNotify on the root delivers the map, unmap and destroy events of its
    // children. This must happen before the program under test starts, or its first map is never
    // seen.
    xcb_change_window_attributes(connection, m_root, XCB_CW_EVENT_MASK, &mask);
    const char name[] = "_NET_WM_PID";
    // With only_if_exists at 0 the server creates the atom if it is absent. A failed reply leaves
    // m_pidAtom as XCB_ATOM_NONE.
    Reply<xcb_intern_atom_reply_t> atom(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, sizeof name - 1, name), nullptr));
    m_pidAtom = atom ? atom->atom : std::uint32_t(XCB_ATOM_NONE);
    // The flush sends the event-mask change now, rather than leaving it buffered until the next
    // request.
    xcb_flush(connection);
}

ScreenProbe::~ScreenProbe()
{
    if (m_connection != nullptr) {
        xcb_disconnect(m_connection);
    }
}

void ScreenProbe::forgetEvents()
{
    if (m_connection != nullptr) {
        // A round trip: every event the server sent before it has arrived.
        Reply<xcb_get_input_focus_reply_t> sync(
            xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        // A pid of -1 fails the pid > 0 test and no unmapped flag is passed, so the queued events
        // are read and dropped.
        readEvents(-1);
    }
}

std::uint32_t ScreenProbe::readEvents(qint64 pid, std::uint32_t window, bool* unmapped)
{
    std::uint32_t mapped = 0;
    if (m_connection == nullptr) {
        return 0;
    }
    // The loop drains every queued event without blocking. Only the first matching map is kept.
    // Later events are still consumed, so a second window mapped in the same batch is lost to
    // later calls.
    while (xcb_generic_event_t* event = xcb_poll_for_event(m_connection)) {
        // The top bit marks events sent by SendEvent, so masking it keeps synthetic notifies in
        // their cases.
        switch (event->response_type & 0x7f) {
        case XCB_MAP_NOTIFY: {
            const auto* map = reinterpret_cast<xcb_map_notify_event_t*>(event);
            // Menus and tool tips bypass the window manager; the program's windows do not.
            if (mapped == 0 && pid > 0 && !map->override_redirect &&
                windowPid(map->window) == pid) {
                mapped = map->window;
            }
            break;
        }
        case XCB_UNMAP_NOTIFY:
            if (unmapped != nullptr &&
                reinterpret_cast<xcb_unmap_notify_event_t*>(event)->window == window) {
                *unmapped = true;
            }
            break;
        case XCB_DESTROY_NOTIFY:
            if (unmapped != nullptr &&
                reinterpret_cast<xcb_destroy_notify_event_t*>(event)->window == window) {
                *unmapped = true;
            }
            break;
        default:
            break;
        }
        std::free(event);
    }
    return mapped;
}

void ScreenProbe::waitForEvent(int timeoutMs)
{
    // The poll only waits for readiness and reads nothing. The next readEvents call does the
    // reading.
    pollfd descriptor = {xcb_get_file_descriptor(m_connection), POLLIN, 0};
    ::poll(&descriptor, 1, timeoutMs);
}

bool ScreenProbe::waitForUnmap(std::uint32_t window, int timeoutMs)
{
    const QDeadlineTimer deadline(timeoutMs);
    bool unmapped = false;
    // This first read catches an unmap that arrived before any wait starts.
    readEvents(-1, window, &unmapped);
    while (!unmapped && !deadline.hasExpired()) {
        // qMax keeps the poll at least 1 ms long. A remaining time of 0 would otherwise make it
        // return at once, and -1 would make it wait forever.
        waitForEvent(qMax(1, static_cast<int>(deadline.remainingTime())));
        readEvents(-1, window, &unmapped);
    }
    return unmapped;
}

qint64 ScreenProbe::windowPid(std::uint32_t window)
{
    Reply<xcb_get_property_reply_t> property(xcb_get_property_reply(
        m_connection, xcb_get_property(m_connection, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1),
        nullptr));
    // The property must be 32-bit items holding at least 4 bytes. Otherwise 0 stands for an
    // unknown pid, and no map matches it.
    if (!property || property->format != 32 || xcb_get_property_value_length(property.get()) < 4) {
        return 0;
    }
    std::uint32_t pid = 0;
    std::memcpy(&pid, xcb_get_property_value(property.get()), sizeof pid);
    return pid;
}

std::uint8_t ScreenProbe::keycodeOf(std::uint32_t keysym)
{
    const xcb_setup_t* setup = xcb_get_setup(m_connection);
    // The whole keymap is fetched on every call.
    const int count = setup->max_keycode - setup->min_keycode + 1;
    Reply<xcb_get_keyboard_mapping_reply_t> mapping(xcb_get_keyboard_mapping_reply(
        m_connection, xcb_get_keyboard_mapping(m_connection, setup->min_keycode, count), nullptr));
    if (!mapping) {
        return 0;
    }
    const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(mapping.get());
    const int perKeycode = mapping->keysyms_per_keycode;
    for (int code = 0; code < count; ++code) {
        for (int level = 0; level < perKeycode; ++level) {
            // The table is row-major, with perKeycode keysyms for each keycode. A hit at index
            // code 108 with min_keycode 8 gives keycode 116, whatever the level.
            if (keysyms[code * perKeycode + level] == keysym) {
                return static_cast<std::uint8_t>(setup->min_keycode + code);
            }
        }
    }
    return 0;
}

bool ScreenProbe::pressKey(std::uint32_t window, std::uint32_t keysym, std::uint16_t modifiers)
{
    const std::uint8_t keycode = keycodeOf(keysym);
    if (m_connection == nullptr || keycode == 0) {
        return false;
    }
    xcb_set_input_focus(m_connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    // The press and the release go straight to the window, after the focus change.
    bool sent = true;
    // The press is sent before the release. Both are attempted even when the press fails, and
    // either failure makes the result false.
    for (const std::uint8_t type : {XCB_KEY_PRESS, XCB_KEY_RELEASE}) {
        xcb_key_press_event_t key = {};
        key.response_type = type;
        key.detail = keycode;
        key.time = XCB_CURRENT_TIME;
        key.root = m_root;
        key.event = window;
        key.child = XCB_NONE;
        key.state = modifiers;
        key.same_screen = 1;
        // SendEvent carries exactly 32 bytes, so the event is copied into a zeroed 32-byte buffer.
        char event[32] = {};
        std::memcpy(event, &key, qMin(sizeof key, sizeof event));
        const std::uint32_t mask =
            type == XCB_KEY_PRESS ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
        // The checked request with xcb_request_check waits for the server, so an error surfaces
        // here and not later.
        Reply<xcb_generic_error_t> error(xcb_request_check(
            m_connection, xcb_send_event_checked(m_connection, 0, window, mask, event)));
        sent = sent && !error;
    }
    return sent;
}

QRect ScreenProbe::onScreen(std::uint32_t window, const QRect& rect)
{
    Reply<xcb_translate_coordinates_reply_t> place(xcb_translate_coordinates_reply(
        m_connection, xcb_translate_coordinates(m_connection, window, m_root, 0, 0), nullptr));
    // Window (0, 0) is translated into root coordinates. A window at (100, 50) turns rect (10, 20,
    // 30, 40) into (110, 70, 30, 40). A failed reply gives a null QRect.
    return place ? rect.translated(place->dst_x, place->dst_y) : QRect();
}

bool ScreenProbe::showsText(const QRect& screenRect)
{
    if (m_connection == nullptr || screenRect.isEmpty()) {
        return false;
    }
    Reply<xcb_get_image_reply_t> image(
        xcb_get_image_reply(m_connection,
                            xcb_get_image(m_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, m_root,
                                          static_cast<std::int16_t>(screenRect.x()),
                                          static_cast<std::int16_t>(screenRect.y()),
                                          static_cast<std::uint16_t>(screenRect.width()),
                                          static_cast<std::uint16_t>(screenRect.height()), ~0u),
                            nullptr));
    const qsizetype pixels = qsizetype(screenRect.width()) * screenRect.height();
    // Only depth-24 images at four bytes a pixel are read. A 100×10 rect needs 4000 bytes of data.
    if (!image || image->depth != 24 || xcb_get_image_data_length(image.get()) < pixels * 4) {
        return false;
    }
    // Four bytes a pixel: blue, green, red and an unused one.
    const std::uint8_t* data = xcb_get_image_data(image.get());
    qsizetype dark = 0;
    qsizetype light = 0;
    for (qsizetype i = 0; i < pixels; ++i) {
        const int blue = data[4 * i];
        const int green = data[4 * i + 1];
        const int red = data[4 * i + 2];
        if (red + green + blue < kDarkSum) {
            ++dark;
        } else if (red >= kLightChannel && green >= kLightChannel && blue >= kLightChannel) {
            ++light;
        }
    }
    // For 1000 pixels this needs at least 20 dark and 500 light ones. A black surface (1000 dark,
    // 0 light) fails, and so does a blank page (0 dark).
    return dark >= kLeastTextPixels && light >= pixels / 2;
}
