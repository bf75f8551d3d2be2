// Reading a window's WM_TRANSIENT_FOR and WM_NORMAL_HINTS over a connection of its own.
#include "XWindowRequests.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
using PropertyReply = std::unique_ptr<xcb_get_property_reply_t, FreeReply>;

// WM_NORMAL_HINTS as ICCCM lays it out: flags, then x, y, width and height, then the sizes.
constexpr std::uint32_t kUserPosition = 1;
constexpr std::uint32_t kProgramPosition = 4;
constexpr int kHintsWords = 5;

PropertyReply ReadProperty(xcb_connection_t* connection, quint32 window, xcb_atom_t property,
                           xcb_atom_t type)
{
    return PropertyReply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 32), nullptr));
}

} // namespace

XWindowRequests ReadXWindowRequests(const QString& display, quint32 window)
{
    XWindowRequests requests;
    xcb_connection_t* connection = xcb_connect(display.toLocal8Bit().constData(), nullptr);
    const std::unique_ptr<xcb_connection_t, void (*)(xcb_connection_t*)> closer(connection,
                                                                                &xcb_disconnect);
    if (xcb_connection_has_error(connection) != 0) {
        return requests;
    }
    const PropertyReply transient =
        ReadProperty(connection, window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    const PropertyReply hints =
        ReadProperty(connection, window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
    if (!transient || !hints) {
        return requests;
    }
    requests.read = true;
    if (transient->format == 32 && xcb_get_property_value_length(transient.get()) >= 4) {
        std::memcpy(&requests.transientFor, xcb_get_property_value(transient.get()), 4);
    }
    if (hints->format == 32 && xcb_get_property_value_length(hints.get()) >= kHintsWords * 4) {
        std::int32_t words[kHintsWords];
        std::memcpy(words, xcb_get_property_value(hints.get()), sizeof words);
        const auto flags = static_cast<std::uint32_t>(words[0]);
        if ((flags & (kUserPosition | kProgramPosition)) != 0) {
            requests.place = QRect(words[1], words[2], words[3], words[4]);
        }
    }
    return requests;
}
