#pragma once

// An X server of a test's own (Xvfb with the screens asked for, on a display number it picks
// itself), and the pixels of its first screen read back over a connection of the test's own.

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QProcess>
#include <QSize>

#include <xcb/xcb.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>

namespace tavorin::testing {

class XServer {
public:
    explicit XServer(const QList<QSize>& screens) {
        int pipe[2];
        if (::pipe(pipe) != 0) {
            return;
        }
        QStringList arguments{QStringLiteral("-displayfd"), QString::number(pipe[1]),
                              QStringLiteral("-nolisten"), QStringLiteral("tcp")};
        for (qsizetype i = 0; i < screens.size(); ++i) {
            arguments << QStringLiteral("-screen") << QString::number(i)
                      << QStringLiteral("%1x%2x24").arg(screens[i].width()).arg(screens[i].height());
        }
        process_.setProgram(QStringLiteral("Xvfb"));
        process_.setArguments(arguments);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.setChildProcessModifier([read = pipe[0]] { ::close(read); });
        process_.start();
        ::close(pipe[1]);
        QByteArray number;
        char c = 0;
        // Xvfb writes the number and a newline once it accepts clients; bounded by its exit.
        while (::read(pipe[0], &c, 1) == 1 && c != '\n') {
            number.append(c);
        }
        ::close(pipe[0]);
        if (!number.isEmpty()) {
            display_ = ":" + number;
        }
    }
    ~XServer() {
        process_.terminate();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // ":12"; empty when the server did not start.
    const QByteArray& display() const { return display_; }

    // The whole first screen as it is now; a null image when it cannot be read.
    QImage screen() const {
        std::unique_ptr<xcb_connection_t, decltype(&xcb_disconnect)> connection(
            xcb_connect(display_.constData(), nullptr), &xcb_disconnect);
        if (xcb_connection_has_error(connection.get())) {
            return {};
        }
        const xcb_screen_t* root = xcb_setup_roots_iterator(xcb_get_setup(connection.get())).data;
        const xcb_get_image_cookie_t cookie =
            xcb_get_image(connection.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, root->root, 0, 0,
                          root->width_in_pixels, root->height_in_pixels, ~0u);
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(connection.get(), cookie, nullptr), &std::free);
        const int width = root->width_in_pixels;
        const int height = root->height_in_pixels;
        if (!reply || xcb_get_image_data_length(reply.get()) < width * height * 4) {
            return {};
        }
        // Depth 24 in 32 bits a pixel, blue first: Qt's RGB32 on this machine's byte order.
        return QImage(xcb_get_image_data(reply.get()), width, height, width * 4,
                      QImage::Format_RGB32)
            .copy();
    }

private:
    QProcess process_;
    QByteArray display_;
};

}  // namespace tavorin::testing
