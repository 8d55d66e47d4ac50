#pragma once

// A display node in the test process, on the two screens of the program's own X server
// (480 × 270 and 640 × 480): its service, its API served on 127.0.0.1 at a free port, and NDI
// senders of the stand-in runtime (loaded by the node exactly as the real one would be).

#include "control/http_api_server.h"
#include "io/ndi/ndi_loader.h"
#include "node/node_api.h"
#include "node/node_frame_queue.h"
#include "node/node_screen_player.h"
#include "node/node_service.h"
#include "support/event_wait.h"
#include "support/http_client.h"
#include "support/ndi_standin/ndi_standin_probe.h"

#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QScreen>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tavorin::testing {

inline const QByteArray kNodeToken = "0123456789abcdef0123456789abcdef";

constexpr QRgb kRed = qRgb(255, 0, 0);
constexpr QRgb kGreen = qRgb(0, 255, 0);
constexpr QRgb kBlue = qRgb(0, 0, 255);
constexpr QRgb kWhite = qRgb(255, 255, 255);
constexpr QRgb kBlack = qRgb(0, 0, 0);

// A picture in four coloured quarters: red, green above blue, white.
inline QImage quarters(int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    const int w = width / 2;
    const int h = height / 2;
    painter.fillRect(0, 0, w, h, QColor(kRed));
    painter.fillRect(w, 0, width - w, h, QColor(kGreen));
    painter.fillRect(0, h, w, height - h, QColor(kBlue));
    painter.fillRect(w, h, width - w, height - h, QColor(kWhite));
    return image;
}

// One NDI sender of the stand-in runtime sending `picture` 30 times a second from a thread of
// its own, each frame stamped with the time it is sent; stops (and is gone) when destroyed.
class PictureSender {
public:
    PictureSender(const NDILoader& loader, const char* name, QImage picture)
        : loader_(loader), picture_(std::move(picture)) {
        NDISendCreateRecord settings;
        settings.name = name;
        settings.clockVideo = false;
        sender_ = loader_.functions().sendCreate(&settings);
        thread_ = std::thread([this] { run(); });
    }
    ~PictureSender() {
        stopping_ = true;
        thread_.join();
        loader_.functions().sendDestroy(sender_);
    }

private:
    void run() {
        while (!stopping_) {
            NDIVideoFrameV2 frame;
            frame.xres = picture_.width();
            frame.yres = picture_.height();
            frame.fourCC = kNDIFourCCBGRA;
            frame.frameRateN = 30000;
            frame.frameRateD = 1001;
            frame.frameFormatType = kNDIFrameFormatProgressive;
            frame.data = const_cast<uchar*>(picture_.constBits());
            frame.lineStrideInBytes = int(picture_.bytesPerLine());
            frame.timestamp = wallClockTicks();
            loader_.functions().sendVideo(sender_, &frame);
            std::this_thread::sleep_for(std::chrono::milliseconds(33));
        }
    }

    const NDILoader& loader_;
    const QImage picture_;
    NDISendInstance* sender_ = nullptr;
    std::atomic<bool> stopping_ = false;
    std::thread thread_;
};

class NodeTest : public ::testing::Test {
protected:
    NodeTest() {
        // The node loads the runtime on its first assignment: the stand-in, as the real one.
        qputenv("TAVORIN_NDI_LIB_PATH", NDI_STANDIN_PATH);
        ControlServerOptions options;
        options.httpPort = 0;
        node_ = std::make_unique<NodeService>(QStringLiteral("node-a"),
                                              NodeScreenPlayer::systemScreens());
        api_ = std::make_unique<NodeApi>(*node_);
        server_ = std::make_unique<HttpApiServer>(*api_, QString::fromLatin1(kNodeToken), options);
        EXPECT_FALSE(server_->listenHttp().has_value());
        node_->setControlPort(server_->httpPort());
    }
    ~NodeTest() override {
        server_.reset();
        api_.reset();
        node_.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    BasicHttpClient client() const { return BasicHttpClient(server_->httpPort(), kNodeToken); }

    // The status of screen `index`, read through the API.
    QJsonObject screenStatus(BasicHttpClient& http, int index) {
        const HttpAnswer answer = http.request("GET", "/api/v1/node/status");
        return answer.json().value(QStringLiteral("screens")).toArray().at(index - 1).toObject();
    }
    bool waitForState(BasicHttpClient& http, int index, const QString& state) {
        return waitUntil([&] {
            return screenStatus(http, index).value(QStringLiteral("state")).toString() == state;
        });
    }

    static QImage shown(int number) {
        return QGuiApplication::screens()
            .at(number - 1)
            ->grabWindow(0)
            .toImage()
            .convertToFormat(QImage::Format_RGB32);
    }
    static QRgb pixel(const QImage& image, int x, int y) { return image.pixel(x, y) | 0xff000000; }
    static bool waitForPixel(int number, QPoint point, QRgb colour) {
        return waitUntil([&] { return pixel(shown(number), point.x(), point.y()) == colour; });
    }

    NDIStandinProbe probe_{NDI_STANDIN_PATH};
    NDILoader senders_{{QStringLiteral(NDI_STANDIN_PATH)}};
    std::unique_ptr<NodeService> node_;
    std::unique_ptr<NodeApi> api_;
    std::unique_ptr<HttpApiServer> server_;
};

}  // namespace tavorin::testing
