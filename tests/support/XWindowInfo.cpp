// Reading a window's requests, frame and states, and finding a top-level window by its name,
// over a connection of its own.
#include "XWindowInfo.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct FreeReply
{
    void operator()(void* reply) const { std::free(reply); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// WM_NORMAL_HINTS as ICCCM lays it out: flags, then x, y, width and height, then the sizes.
constexpr std::uint32_t kUserPosition = 1;
constexpr std::uint32_t kProgramPosition = 4;
constexpr int kHintsWords = 5;
// Enough of any property read here.
constexpr std::uint32_t kPropertyWords = 256;

class Connection
{
public:
    explicit Connection(const XDisplay& server)
    {
        // libxcb reads the authority file that XAUTHORITY names as it connects.
        const bool hadAuthority = qEnvironmentVariableIsSet("XAUTHORITY");
        const QByteArray authority = qgetenv("XAUTHORITY");
        if (!server.authority.isEmpty()) {
            qputenv("XAUTHORITY", server.authority.toLocal8Bit());
        }
        int screenNumber = 0;
        m_connection = xcb_connect(server.display.toLocal8Bit().constData(), &screenNumber);
        if (hadAuthority) {
            qputenv("XAUTHORITY", authority);
        } else {
            qunsetenv("XAUTHORITY");
        }
        if (xcb_connection_has_error(m_connection) != 0) {
            xcb_disconnect(m_connection);
            m_connection = nullptr;
            return;
        }
        xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(m_connection));
        for (int i = 0; i < screenNumber && screens.rem > 0; ++i) {
            xcb_screen_next(&screens);
        }
        m_root = screens.data->root;
    }
    ~Connection()
    {
        if (m_connection != nullptr) {
            xcb_disconnect(m_connection);
        }
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    xcb_connection_t* get() const { return m_connection; }
    xcb_window_t root() const { return m_root; }

    xcb_atom_t atom(const char* name) const
    {
        const Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            m_connection,
            xcb_intern_atom(m_connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    }

    QString atomName(xcb_atom_t atom) const
    {
        const Reply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atom), nullptr));
        return reply ? QString::fromLatin1(xcb_get_atom_name_name(reply.get()),
                                           xcb_get_atom_name_name_length(reply.get()))
                     : QString();
    }

    Reply<xcb_get_property_reply_t> property(xcb_window_t window, xcb_atom_t property,
                                             xcb_atom_t type) const
    {
        return Reply<xcb_get_property_reply_t>(xcb_get_property_reply(
            m_connection,
            xcb_get_property(m_connection, 0, window, property, type, 0, kPropertyWords), nullptr));
    }

private:
    xcb_connection_t* m_connection = nullptr;
    xcb_window_t m_root = 0;
};

// The 32-bit values of a property, empty when it is not there.
QList<std::uint32_t> Words(const Reply<xcb_get_property_reply_t>& reply)
{
    QList<std::uint32_t> words;
    if (reply && reply->format == 32) {
        const auto* values = static_cast<const std::uint32_t*>(xcb_get_property_value(reply.get()));
        for (int i = 0; i < xcb_get_property_value_length(reply.get()) / 4; ++i) {
            words << values[i];
        }
    }
    return words;
}

QString Text(const Reply<xcb_get_property_reply_t>& reply)
{
    if (!reply || reply->format != 8) {
        return QString();
    }
    return QString::fromUtf8(static_cast<const char*>(xcb_get_property_value(reply.get())),
                             xcb_get_property_value_length(reply.get()));
}

} // namespace

XWindowRequests ReadXWindowRequests(const XDisplay& server, quint32 window)
{
    XWindowRequests requests;
    const Connection connection(server);
    if (connection.get() == nullptr) {
        return requests;
    }
    const auto transient = connection.property(window, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW);
    const auto hints =
        connection.property(window, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS);
    if (!transient || !hints) {
        return requests;
    }
    requests.read = true;
    requests.transientFor = Words(transient).value(0);
    const QList<std::uint32_t> words = Words(hints);
    if (words.size() >= kHintsWords && (words[0] & (kUserPosition | kProgramPosition)) != 0) {
        requests.place =
            QRect(static_cast<std::int32_t>(words[1]), static_cast<std::int32_t>(words[2]),
                  static_cast<std::int32_t>(words[3]), static_cast<std::int32_t>(words[4]));
    }
    return requests;
}

XWindowShown ReadXWindowShown(const XDisplay& server, quint32 window)
{
    XWindowShown shown;
    const Connection connection(server);
    if (connection.get() == nullptr) {
        return shown;
    }
    xcb_connection_t* c = connection.get();
    const Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(c, xcb_get_geometry(c, window), nullptr));
    const Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
        c, xcb_translate_coordinates(c, window, connection.root(), 0, 0), nullptr));
    if (!geometry || !origin) {
        return shown;
    }
    shown.read = true;
    // Left, right, top and bottom.
    const QList<std::uint32_t> frame = Words(
        connection.property(window, connection.atom("_NET_FRAME_EXTENTS"), XCB_ATOM_CARDINAL));
    const auto extent = [&frame](int side) { return static_cast<int>(frame.value(side)); };
    shown.frame =
        QRect(origin->dst_x - extent(0), origin->dst_y - extent(2),
              geometry->width + extent(0) + extent(1), geometry->height + extent(2) + extent(3));
    for (const std::uint32_t state :
         Words(connection.property(window, connection.atom("_NET_WM_STATE"), XCB_ATOM_ATOM))) {
        shown.states << connection.atomName(state);
    }
    return shown;
}

quint32 FindXWindow(const XDisplay& server, const QString& name)
{
    const Connection connection(server);
    if (connection.get() == nullptr) {
        return 0;
    }
    xcb_connection_t* c = connection.get();
    const Reply<xcb_query_tree_reply_t> tree(
        xcb_query_tree_reply(c, xcb_query_tree(c, connection.root()), nullptr));
    if (!tree) {
        return 0;
    }
    const xcb_atom_t netName = connection.atom("_NET_WM_NAME");
    const xcb_atom_t utf8 = connection.atom("UTF8_STRING");
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
        if (Text(connection.property(children[i], netName, utf8)) == name ||
            Text(connection.property(children[i], XCB_ATOM_WM_NAME, XCB_ATOM_ANY)) == name) {
            return children[i];
        }
    }
    return 0;
}
